#include "ui/owner_post.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <thread>

namespace quillmar {
namespace {

struct Owner {
    int calls = 0;
    Reachable<Owner> reach;
    explicit Owner(UiPost post) : reach(std::move(post), *this) {}
};

// A worker's handle reaches its owner on the UI thread while the owner lives, and nothing at all
// once it is gone, however long the worker holds on to the handle.
TEST(OwnerPost, ReachesTheOwnerOnlyWhileItLives) {
    QObject window;
    UiPost post(&window);
    auto owner = std::make_unique<Owner>(post);
    const OwnerPost<Owner> handle = owner->reach.handle();

    std::thread([handle] { handle([](Owner& o) { ++o.calls; }); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner->calls, 1);

    std::thread([handle] { handle([](Owner& o) { ++o.calls; }); }).join();
    owner.reset();  // the action is queued, its owner gone before it runs
    bool ran = false;
    handle([&ran](Owner&) { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(OwnerPost, NothingRunsOnceTheWindowIsGone) {
    QObject window;
    UiPost post(&window);
    Owner owner(post);
    post.close();
    owner.reach.handle()([](Owner& o) { ++o.calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.calls, 0);
}

}  // namespace
}  // namespace quillmar
