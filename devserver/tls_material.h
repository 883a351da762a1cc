#pragma once

#include <filesystem>

namespace quillmar::devserver {

struct TlsFiles {
    std::filesystem::path ca_cert;  // what the launcher trusts (QUILLMAR_CA_BUNDLE)
    std::filesystem::path server_cert;
    std::filesystem::path server_key;
};

// A self-signed CA and a server certificate for 127.0.0.1 and localhost signed by it, kept in
// `dir` and reused while they are valid, so that clients verify the stand-in for real.
TlsFiles ensure_tls_material(const std::filesystem::path& dir);

}  // namespace quillmar::devserver
