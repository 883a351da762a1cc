// The play pipeline and the game it starts.
#include "app/launcher.h"

namespace quillmar {

void Launcher::play() {
    set_status("Готовим сборку…", Tone::ok);
}

}  // namespace quillmar
