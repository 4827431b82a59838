#pragma once

#include "platform/core/Behaviour.hpp"

// The quit scene's one job: end the app as soon as the scene starts.
class ReloadExit final : public platform::Behaviour {
  public:
    void Start() override;
    void Loader();

  protected:
    platform::Sequence NamedSequence(std::string_view name,
                                     const platform::SequenceArg& arg) override;

  private:
    platform::Sequence LoaderRoutine();
};
