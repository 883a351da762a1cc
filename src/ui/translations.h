#pragma once

namespace quillmar::ui {

// Qt's own Russian texts for the standard dialogs ("ОК", "Отмена"), so that they speak the
// interface's language whatever the system's is. Installed once per process; false when the
// translation files are missing, and the dialogs stay in English.
bool install_dialog_translations();

}  // namespace quillmar::ui
