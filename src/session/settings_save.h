#pragma once

#include "account/state_store.h"
#include "settings/settings_values.h"

namespace quillmar {

// Validates and replaces the state's settings, then saves the state. Nothing changes when the
// values are refused (UserError). Returns whether the file was written; when it wasn't, the
// settings still hold in memory for this run.
bool persist_settings(StateStore& state, const SettingsValues& values);

}  // namespace quillmar
