#include "session/settings_save.h"

namespace quillmar {

bool persist_settings(StateStore& state, const SettingsValues& values) {
    GameSettings settings = validated_settings(values);
    return state.update([&](LauncherState& s) { s.settings = std::move(settings); });
}

}  // namespace quillmar
