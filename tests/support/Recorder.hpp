#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.hpp"

// A component that writes every callback it gets into a shared journal, so tests can check
// the order in which the engine calls components.
class Recorder : public platform::Behaviour {
  public:
    std::vector<std::string>* journal = nullptr;
    std::string label;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        if (logUpdates) Note("Update");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    int updates = 0;
    bool logUpdates = false;

  private:
    void Note(const char* what) {
        if (journal) journal->push_back(label + "." + what);
    }
};

// Same, with an earlier and a later execution order.
class EarlyRecorder : public Recorder {
  public:
    static constexpr int kExecutionOrder = -10;
};
class LateRecorder : public Recorder {
  public:
    static constexpr int kExecutionOrder = 10;
};
