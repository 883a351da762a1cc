#pragma once

namespace quillmar {

// How a status line or a toast reads; the UI maps each to its colour in one place.
enum class Tone { muted, ok, warn, err, info };

}  // namespace quillmar
