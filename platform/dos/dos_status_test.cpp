/*
 * Pins down the whole mapping of StatusFromHostError in two halves. Errors with a fixed DOS
 * meaning must give the same status for all three kinds of host call, while the rest must follow
 * the kind of call. An errno value given its own case in the switch belongs in the table of the
 * first test.
 */
#include "platform/dos/dos_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tb::platform {
namespace {

TEST(StatusFromHostErrorTest, EachHostErrorHasItsDosStatus) {
    struct Case {
        int Error;
        // Shown on failure, since errno numbers differ between systems and say little by
        // themselves.
        const char* Name;
        int16_t Status;
    };
    const Case cases[] = {
        {0, "none", DosStatus::Ok},
        {ENOENT, "ENOENT", DosStatus::FileNotFound},
        {ENOTDIR, "ENOTDIR", DosStatus::PathNotFound},
        {ENAMETOOLONG, "ENAMETOOLONG", DosStatus::PathNotFound},
        {ELOOP, "ELOOP", DosStatus::PathNotFound},
        {EMFILE, "EMFILE", DosStatus::TooManyOpenFiles},
        {ENFILE, "ENFILE", DosStatus::TooManyOpenFiles},
        {EACCES, "EACCES", DosStatus::AccessDenied},
        {EPERM, "EPERM", DosStatus::AccessDenied},
        {EROFS, "EROFS", DosStatus::AccessDenied},
        {EISDIR, "EISDIR", DosStatus::AccessDenied},
        {EEXIST, "EEXIST", DosStatus::AccessDenied},
        {ENOTEMPTY, "ENOTEMPTY", DosStatus::AccessDenied},
        {EBUSY, "EBUSY", DosStatus::AccessDenied},
        {ETXTBSY, "ETXTBSY", DosStatus::AccessDenied},
        {EBADF, "EBADF", DosStatus::InvalidHandle},
        {ENODEV, "ENODEV", DosStatus::InvalidDrive},
        {EXDEV, "EXDEV", DosStatus::NotSameDevice},
        {ENOSPC, "ENOSPC (disk full)", DosStatus::WriteFailed},
        {EDQUOT, "EDQUOT", DosStatus::WriteFailed},
        {EFBIG, "EFBIG", DosStatus::WriteFailed},
        {EPIPE, "EPIPE", DosStatus::WriteFailed},
    };
    // These do not depend on what the host was doing.
    for (const Case& c : cases) {
        // Trying each call shows that the fixed cases win over the call: ENOSPC stays WriteFailed
        // even in a Read.
        for (HostCall call : {HostCall::Name, HostCall::Read, HostCall::Write}) {
            // A scoped enum has no stream output of its own, so the call is printed as its number.
            EXPECT_EQ(StatusFromHostError(c.Error, call), c.Status)
                << c.Name << " in call " << int(call);
        }
    }
}

TEST(StatusFromHostErrorTest, OtherErrorsTakeTheMeaningOfTheCall) {
    // None of these three has a case in the switch, so they stand for its default branch: EIO
    // gives ReadPastEnd, WriteFailed or AccessDenied by call.
    for (int error : {EIO, EINVAL, ENXIO}) {
        EXPECT_EQ(StatusFromHostError(error, HostCall::Read), DosStatus::ReadPastEnd) << error;
        EXPECT_EQ(StatusFromHostError(error, HostCall::Write), DosStatus::WriteFailed) << error;
        EXPECT_EQ(StatusFromHostError(error, HostCall::Name), DosStatus::AccessDenied) << error;
    }
}

}  // namespace
}  // namespace tb::platform
