#include "devserver/tls_material.h"

#include "devserver/publish_folder.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace quillmar::devserver {

namespace fs = std::filesystem;

namespace {

struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
    void operator()(FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using File = std::unique_ptr<FILE, Free>;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("TLS material: ") + what + " failed");
}

Key new_key() {
    Key key(EVP_EC_gen("P-256"));  // quick to make, accepted everywhere
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext && X509_add_ext(cert, ext.get(), -1), "certificate extension");
}

Cert new_cert(EVP_PKEY* key, const char* common_name, long serial, long days) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate allocation");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillmar stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                               -1, -1, 0);
    return cert;
}

void write_pem(const fs::path& path, const Cert* cert, EVP_PKEY* key) {
    File file(std::fopen(path.c_str(), "wb"));
    check(file != nullptr, "opening a PEM file");
    if (key)
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const bool ok = cert ? PEM_write_X509(file.get(), cert->get())
                         : PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    check(ok, "writing a PEM file");
}

Cert read_cert(const fs::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    return Cert(file ? PEM_read_X509(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Reusable when the server certificate is signed by the CA and both stay valid for a day.
bool usable(const TlsFiles& files) {
    if (!fs::exists(files.server_key))
        return false;
    Cert ca = read_cert(files.ca_cert), server = read_cert(files.server_cert);
    if (!ca || !server)
        return false;
    time_t tomorrow = time(nullptr) + 24 * 3600;
    for (X509* cert : {ca.get(), server.get()})
        if (X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) <= 0)
            return false;
    EVP_PKEY* ca_key = X509_get0_pubkey(ca.get());
    return ca_key && X509_verify(server.get(), ca_key) == 1;
}

void make_tls_material(const fs::path& dir) {
    Key ca_key = new_key();
    const long serial = static_cast<long>(time(nullptr));  // a new set never repeats an old serial
    Cert ca = new_cert(ca_key.get(), "Quillmar stand-in CA", serial, 3650);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the CA");

    Key server_key = new_key();
    Cert server = new_cert(server_key.get(), "127.0.0.1", serial + 1, 825);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    add_extension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "signing the server certificate");

    write_pem(dir / "ca.key", nullptr, ca_key.get());
    write_pem(dir / "server.key", nullptr, server_key.get());
    write_pem(dir / "server.pem", &server, nullptr);
    write_pem(dir / "ca.pem", &ca, nullptr);
}

}  // namespace

TlsFiles ensure_tls_material(const fs::path& dir) {
    TlsFiles files{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    if (!usable(files))
        publish_folder(dir, make_tls_material, [](const fs::path& folder) {
            return usable({folder / "ca.pem", folder / "server.pem", folder / "server.key"});
        });
    return files;
}

}  // namespace quillmar::devserver
