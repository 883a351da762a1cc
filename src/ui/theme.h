#pragma once

#include <string_view>

namespace quillmar::theme {

// The launcher's one dark palette. Some names share a value; they stand for different roles.
inline constexpr std::string_view BG = "#050b10";
inline constexpr std::string_view SIDEBAR = "#0a141c";
inline constexpr std::string_view PANEL = "#101c26";
inline constexpr std::string_view FIELD = "#0a141c";
inline constexpr std::string_view TOPBAR = "#070e14";
inline constexpr std::string_view CARD = "#0c171f";
inline constexpr std::string_view CARD_LINE = "#2d4a52";
inline constexpr std::string_view TEXT = "#f2f7f5";
inline constexpr std::string_view MUTED = "#7e96a1";
inline constexpr std::string_view LINE = "#1e3540";
inline constexpr std::string_view GREEN = "#3fd98f";
inline constexpr std::string_view GREEN_LIGHT = "#9af0c8";
inline constexpr std::string_view GOLD = "#f0b15f";
inline constexpr std::string_view RED = "#f17171";
// Dark grounds tinted towards GREEN, GOLD and RED, behind a toast of that colour.
inline constexpr std::string_view GREEN_TINT = "#102820";
inline constexpr std::string_view GOLD_TINT = "#2a2214";
inline constexpr std::string_view RED_TINT = "#2a1418";
inline constexpr std::string_view AMBER = "#f2b45c";
inline constexpr std::string_view AMBER_HOVER = "#ffd08a";
inline constexpr std::string_view INK = "#04140c";
inline constexpr std::string_view GLASS = "#0d1820";
inline constexpr std::string_view ACCENT_DEEP = "#14362e";
inline constexpr std::string_view NAV_IDLE = "#0a141c";
inline constexpr std::string_view NAV_ACTIVE = "#15363a";

}  // namespace quillmar::theme
