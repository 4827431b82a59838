#pragma once

#include <memory>
#include <vector>

namespace platform {

// State that outlives scene loads but not the run: values a game keeps between its scenes. The
// engine owns one, so every engine (each test's harness among them) starts from fresh values
// and nothing has to be reset by hand. Game code keeps its own types in it.
class RunState {
  public:
    RunState() = default;
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The value of type T, value-initialised on first use.
    template <class T>
    T& Get() {
        for (const Slot& slot : slots_) {
            if (slot.key == &kKey<T>) return static_cast<Boxed<T>&>(*slot.value).value;
        }
        auto boxed = std::make_unique<Boxed<T>>();
        T& value = boxed->value;
        slots_.push_back(Slot{&kKey<T>, std::move(boxed)});
        return value;
    }

    // The run state of the newest live engine. Read with no engine alive (a program before
    // or after its run), it is a detached state with fresh values.
    static RunState& Current();

    // Called by the engine that owns this one, as it starts and ends.
    void MakeCurrent();
    void Retire();

  private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T>
    struct Boxed final : Holder {
        T value{};
    };
    struct Slot {
        const void* key;
        std::unique_ptr<Holder> value;
    };
    // One address per type: the key of its slot.
    template <class T>
    static constexpr char kKey = 0;

    std::vector<Slot> slots_;
    RunState* previous_ = nullptr;  // current before this one became so
    bool current_ = false;
    static inline RunState* newest_ = nullptr;
};

// A static property whose storage is a member of a run-state type: reads and writes go to the
// current engine's RunState, so the property keeps its name and its use as a plain variable.
template <class State, class T, T State::*Member>
class RunValue {
  public:
    constexpr RunValue() = default;
    RunValue(const RunValue&) = delete;

    T get() const { return RunState::Current().Get<State>().*Member; }
    operator T() const { return get(); }
    RunValue& operator=(T value) {
        RunState::Current().Get<State>().*Member = value;
        return *this;
    }
    RunValue& operator=(const RunValue& other) { return *this = other.get(); }
};

}  // namespace platform
