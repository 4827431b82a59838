/*
 * Logs and quits through a sequence started by name: Start asks for "Loader", NamedSequence maps
 * that name to LoaderRoutine, and the routine calls Loader.
 */
#include "shell/ReloadExit.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Sequence.hpp"

void ReloadExit::Start() {
    // The number goes unread: the app quits at once.
    StartSequence("Loader", platform::SequenceArg{3.0f});
}

void ReloadExit::Loader() {
    engine().log().Info("Apk Quit");
    engine().Quit();
}

platform::Sequence ReloadExit::LoaderRoutine() {
    Loader();
    co_return;
}

platform::Sequence ReloadExit::NamedSequence(std::string_view name,
                                             const platform::SequenceArg& /*arg*/) {
    // This must match the string used in Start; another name gets an empty sequence.
    if (name == "Loader") return LoaderRoutine();
    return {};
}
