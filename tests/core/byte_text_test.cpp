/*
 * Pins down how byte counts become text: exact halves round to the even neighbour, and the decimal
 * sign is a point under any locale tried here.
 */
#include "core/byte_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quillmar {
namespace {

TEST(ByteFigure, ExactHalvesGoToTheEvenNeighbour) {
    struct Case {
        std::uint64_t bytes;
        std::uint64_t unit;
        int decimals;
        const char* text;
    };
    // One byte decides: half a MiB gives 0, half a MiB plus one byte gives 1. The UINT64_MAX rows
    // show that scaling for the decimal must neither overflow 64 bits nor lose digits.
    const Case cases[] = {
        {0, MIB, 0, "0"},
        {MIB / 2, MIB, 0, "0"},
        {MIB / 2 + 1, MIB, 0, "1"},
        {3 * MIB / 2, MIB, 0, "2"},
        {5 * MIB / 2, MIB, 0, "2"},
        {3 * MIB / 4, MIB, 1, "0.8"},  // 0.75: the tie goes to the even tenth
        {5 * MIB / 4, MIB, 1, "1.2"},
        {5 * MIB / 4 + 1, MIB, 1, "1.3"},
        {412 * MIB + 3 * MIB / 10, MIB, 1, "412.3"},
        {5 * GIB / 4, GIB, 1, "1.2"},
        {7 * GIB / 4, GIB, 1, "1.8"},
        {UINT64_MAX, GIB, 1, "17179869184.0"},
        {UINT64_MAX, KIB, 1, "18014398509481984.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byte_figure(c.bytes, c.unit, c.decimals), c.text) << c.bytes << " / " << c.unit;
}

TEST(ByteFigure, APointWhateverTheLocale) {
    // Copied into a string, because later setlocale() calls may overwrite the buffer behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A locale that isn't installed is skipped.
    for (const char* locale : {"ru_RU.UTF-8", "de_DE.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, locale)) {
            EXPECT_EQ(mebibytes_of(MIB / 2, 3 * MIB), "0.5/3.0 МБ") << locale;
            EXPECT_EQ(mebibytes_of(12 * MIB, 412 * MIB), "12/412 МБ") << locale;
        }
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace quillmar
