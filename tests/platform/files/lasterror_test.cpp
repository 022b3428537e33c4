// Continue-on-error mode: every statement runs, the last failure is kept.

#include "platform/files/lasterror.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using platform::LastError;

// Runs callables through a LastError and checks that what they throw becomes a number and a
// description, kept until a later failure replaces it or Clear resets it to 0 and an empty text.
TEST(LastError, StartsClearAndKeepsTheLastFailure)
{
    LastError err;
    EXPECT_EQ(err.Number(), 0);
    int ran = 0;
    err.Run([&] { ++ran; });
    err.Run([&] { ++ran, platform::Raise(platform::errPathNotFound); });
    err.Run([&] { ++ran; }); // a statement that succeeds keeps the failure
    EXPECT_EQ(err.Number(), platform::errPathNotFound);
    err.Run([&] { ++ran, platform::Raise(platform::errDeviceUnavailable); });
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(err.Number(), platform::errDeviceUnavailable);
    EXPECT_EQ(err.Description(), "Gerät nicht verfügbar");

    err.Clear();
    EXPECT_EQ(err.Number(), 0);
    EXPECT_EQ(err.Description(), "");
}

TEST(LastError, TakesFailuresOfAnyKind)
{
    LastError err;
    err.Run([] { throw std::bad_alloc(); });
    EXPECT_EQ(err.Number(), platform::errOutOfMemory);
    EXPECT_EQ(err.Description(), "Nicht genügend Speicher");
    // Replaces the bad_alloc failure with no Clear between. The description is the exception's own
    // text here, whereas bad_alloc was given a wording of its own.
    err.Run([] { throw std::runtime_error("kaputt"); });
    EXPECT_EQ(err.Number(), platform::errInternal);
    EXPECT_EQ(err.Description(), "kaputt");
}
