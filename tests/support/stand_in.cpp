#include "support/stand_in.h"

namespace quillmar::test {

const std::filesystem::path& stand_in_data_dir() {
    // ctest runs every test case in its own process: keeping the folder in the build tree
    // makes the data set and the CA once per build instead of once per case.
    static const std::filesystem::path dir = QUILLMAR_STAND_IN_DATA;
    return dir;
}

}  // namespace quillmar::test
