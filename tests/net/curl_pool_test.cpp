#include <gtest/gtest.h>

#include <curl/curl.h>

#include <optional>

#include "net/curl_pool.h"
#include "support/stand_in.h"

namespace quillmar {
namespace {

using net_detail::CurlPool;

class CurlPoolTest : public test::StandInTest {};

// The session never does this, but the pool's state must hold until the last lease ends: its
// handle still uses the pool's share handle, locks and trusted certificates.
TEST_F(CurlPoolTest, LeaseOutlivingThePoolStillTransfers) {
    std::optional<CurlPool> pool(std::in_place, server.ca_file().string());
    CurlPool::Lease lease = pool->acquire();
    pool.reset();
    CURL* easy = lease.easy();
    const std::string url = server.url("/api/public/status");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    ASSERT_EQ(curl_easy_perform(easy), CURLE_OK);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace quillmar
