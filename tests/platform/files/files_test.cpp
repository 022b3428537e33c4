/*
 * Exercises file services that work on small numbered handles: buffered reading, writing to a
 * replacement that takes the target's name on commit, and the error numbers and German texts that
 * failures carry. Most tests share a fixture with a temporary folder of its own; after each test
 * it closes all handles and checks that none is left, because the handle numbers belong to the
 * process and not to the test. Replacements need an open source to take their rights from, so that
 * source is opened first. Settings that outlive a test, such as the use of unnamed files, the
 * umask and the current folder, are put back by whoever changed them.
 */
#include "platform/files/files.h"
#include "platform/files/files_os.h"

#include "testfiles.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>
#endif

namespace fs = std::filesystem;
using testfiles::FromHex;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

using testfiles::PrintTo;

// The buffer of the file services; lines and writes that cross it are tested.
using platform::kBufferSize;

// Base of the tests that need files or handles. The parameterised fixtures further down derive
// from it as well and inherit its cleanup.
class Files : public testing::Test {
protected:
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the files are closed before
        // the folder goes. Windows would otherwise refuse to delete files that are still open.
        platform::CloseAll();
        EXPECT_EQ(platform::OpenHandleCount(), 0);
    }

    // Opens `bytes` as a text file and returns its handle.
    platform::Handle OpenText(std::string_view bytes)
    {
        // The counter gives t1, t2 and so on, so a second call in one test does not overwrite a
        // file that is still open.
        const auto p = dir / ("t" + std::to_string(++files));
        WriteFile(p, bytes);
        // Asking for the number does not reserve it; only the open on the next line takes it.
        const auto h = platform::NextFreeHandle();
        platform::OpenTextInput(p, h);
        return h;
    }

    // An open source for replacements to take their rights from; files are
    // written only as replacements.
    platform::Handle Model(fs::perms rights = fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::others_read)
    {
        // Out of the way of the low numbers the tests open themselves, so it does not collide with
        // their handles 1 to 4.
        constexpr platform::Handle h = 9;
        // Some tests call Model() again with handle 9 still open, and the open below would then be
        // refused as already taken. On the first call nothing is open there, so this relies on
        // Abandon accepting a free number.
        platform::Abandon(h);
        WriteFile(dir / "quelle", "q");
        fs::permissions(dir / "quelle", rights);
        platform::OpenBinaryRead(dir / "quelle", h);
        return h;
    }

    TempDir dir;
    int files = 0;
};

// Turns a thrown platform::Error into its number and gives 0 when nothing was thrown. Other
// exception types pass through and fail the test. Every error that comes by must also carry a
// text, which is checked here once for all callers.
int ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const platform::Error& e) {
        EXPECT_FALSE(e.Description().empty());
        return e.Number();
    }
    return 0;
}

// --- Handles -------------------------------------------------------------

TEST_F(Files, HandsOutTheLowestFreeNumber)
{
    WriteFile(dir / "a", "x");
    EXPECT_EQ(platform::NextFreeHandle(), 1);
    platform::OpenTextInput(dir / "a", 1);
    // The same file may be open for reading under two handles at once.
    platform::OpenTextInput(dir / "a", 2);
    EXPECT_EQ(platform::NextFreeHandle(), 3);
    platform::Close(1);
    // Handle 2 is still open, so the answer must be the gap at 1 and not the number after the
    // highest one in use.
    EXPECT_EQ(platform::NextFreeHandle(), 1);
}

TEST_F(Files, RefusesHandlesThatAreTakenOrOutOfRange)
{
    WriteFile(dir / "a", "x");
    platform::OpenTextInput(dir / "a", 1);
    EXPECT_EQ(ErrorOf([&] { platform::OpenTextInput(dir / "a", 1); }),
              platform::errFileAlreadyOpen);
    // 0 and 256 lie just outside the valid numbers. The 7 used below is a valid number with
    // nothing open under it, and gives the same error.
    EXPECT_EQ(ErrorOf([&] { platform::OpenTextInput(dir / "a", 0); }),
              platform::errBadFileNameOrNumber);
    EXPECT_EQ(ErrorOf([&] { platform::OpenTextInput(dir / "a", 256); }),
              platform::errBadFileNameOrNumber);
    EXPECT_EQ(ErrorOf([&] { platform::Close(7); }), platform::errBadFileNameOrNumber);
    EXPECT_EQ(ErrorOf([&] { platform::ReadBytesView(7, 1); }), platform::errBadFileNameOrNumber);
}

TEST_F(Files, RunsOutOfNumbersAfter255OpenFiles)
{
    WriteFile(dir / "a", "x");
    // The open inside the loop is what uses up a number; asking alone would give 1 each time.
    // After kMaxHandle rounds the next question fails, before any open is tried.
    for (int i = 0; i < platform::kMaxHandle; ++i)
        platform::OpenBinaryRead(dir / "a", platform::NextFreeHandle());
    EXPECT_EQ(ErrorOf([] { platform::NextFreeHandle(); }), platform::errTooManyFiles);
}

TEST_F(Files, CloseAllClosesEveryOpenFileAndDropsAnUncommittedReplacement)
{
    WriteFile(dir / "a", "x");
    platform::OpenTextInput(dir / "a", 3);
    // The model opens "quelle" as handle 9, so three files are open when CloseAll runs. Without a
    // commit neither "b" nor a temporary file may remain, which is why the listing holds only the
    // two files written directly.
    platform::OpenReplacement(dir / "b", 4, Model());
    platform::WriteBytes(4, std::vector<std::uint8_t>{'o', 'k'});
    platform::CloseAll();
    EXPECT_EQ(platform::OpenHandleCount(), 0);
    EXPECT_EQ(testfiles::Listing(dir.path()), testfiles::ListingOf({"a", "quelle"}));
}

// --- Opening -------------------------------------------------------------

struct OpenFailure {
    const char* name;
    const char* path; // relative to the temporary folder
    int number;
};

// Takes the parameter through WithParamInterface because Files already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class OpenFails : public Files, public testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFails, WithTheClassicNumber)
{
    fs::create_directory(dir / "folder");
    const auto p = dir / GetParam().path;
    EXPECT_EQ(ErrorOf([&] { platform::OpenTextInput(p, 1); }), GetParam().number);
    // Uses handle 1 again, so it can give the expected number only if the failed open above left
    // that handle free. Otherwise the error would be that the handle is taken.
    EXPECT_EQ(ErrorOf([&] { platform::OpenBinaryRead(p, 1); }), GetParam().number);
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

// On POSIX systems both missing cases report ENOENT, yet the first two rows want different
// numbers. The services therefore cannot go by the system's error alone and must tell a missing
// folder from a missing file.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFails,
    testing::Values(OpenFailure{"MissingFile", "nichts.csv", platform::errFileNotFound},
                    OpenFailure{"MissingFolder", "fehlt/nichts.csv", platform::errPathNotFound},
                    OpenFailure{"Folder", "folder", platform::errPathFileAccess}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Only regular files are read; a FIFO without a writer would block the open
// forever, a device never ends. Each is refused with a text naming it.
struct NotAFile {
    const char* name;
    // Makes the object at the path it is given. A plain function pointer is enough, since the
    // lambdas in the table capture nothing.
    void (*make)(const fs::path& p);
    const char* text;
};

class NotARegularFile : public Files, public testing::WithParamInterface<NotAFile> {};

TEST_P(NotARegularFile, IsRefusedWithoutWaiting)
{
    // Each kind gets the same ordinary file name, so the refusal has to come from what lies there
    // and not from how it is called.
    const auto p = dir / "x.csv";
    GetParam().make(p);
    // Both ways of opening are tried on handle 1, so the first refusal must leave it free for the
    // second.
    for (const bool text : {true, false}) {
        try {
            text ? platform::OpenTextInput(p, 1) : platform::OpenBinaryRead(p, 1);
            ADD_FAILURE() << "opened";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.Number(), platform::errPathFileAccess);
            EXPECT_EQ(e.Description(), GetParam().text);
        }
    }
    EXPECT_EQ(platform::OpenHandleCount(), 0);
}

// The device is reached through a link to /dev/null, which needs no root, unlike making a device
// node. It also requires that links are followed before the kind of file is judged.
INSTANTIATE_TEST_SUITE_P(
    Table, NotARegularFile,
    testing::Values(
        NotAFile{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                 "Das ist eine benannte Pipe (FIFO), keine gewöhnliche Datei."},
        NotAFile{"Device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
                 "Das ist ein Gerät, keine gewöhnliche Datei."},
        NotAFile{"Socket",
                 [](const fs::path& p) {
                     const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un addr{};
                     addr.sun_family = AF_UNIX;
                     // sun_path is a short array of fixed size. Strictly less leaves room for the
                     // closing zero, which the zeroed addr supplies, so a long temporary path
                     // fails here instead of being written past the array.
                     ASSERT_LT(p.native().size(), sizeof addr.sun_path);
                     std::copy(p.native().begin(), p.native().end(), addr.sun_path);
                     // bind creates the socket's entry in the folder, and the entry stays after
                     // the descriptor is closed. The test then finds a socket nobody listens on.
                     ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                     ::close(s);
                 },
                 "Das ist ein Socket, keine gewöhnliche Datei."},
        NotAFile{"Folder", [](const fs::path& p) { fs::create_directory(p); },
                 "Das ist ein Ordner, keine Datei."}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32 // Windows keeps no read permission in mode bits, only in access lists
TEST_F(Files, ReadingAFileWithoutPermissionIsDenied)
{
    WriteFile(dir / "geheim", "x");
    fs::permissions(dir / "geheim", fs::perms::none);
    // Comes after the file is written and its mode is set, as those steps need the rights the test
    // started with. Being a local object, it ends before TearDown runs.
    const testfiles::Unprivileged asUser; // root would read it all the same
    EXPECT_EQ(ErrorOf([&] { platform::OpenTextInput(dir / "geheim", 1); }),
              platform::errPermissionDenied);
}
#endif

TEST_F(Files, ReadsAndWritesOnlyInTheirOwnMode)
{
    WriteFile(dir / "a", "x");
    platform::OpenTextInput(dir / "a", 2);
    // Handle 2, open for reading text, is also the source of rights for the new file, so it has to
    // be opened first.
    platform::OpenReplacement(dir / "b", 1, 2);
    std::u16string text(1, u'#');
    // Handle 1 only writes and handle 2 only reads. Each wrong use must give the bad-mode error,
    // including the request for write room, which writes nothing by itself.
    EXPECT_EQ(ErrorOf([&] { platform::ReadText(1, text); }), platform::errBadFileMode);
    EXPECT_EQ(ErrorOf([&] { platform::ReadBytesView(1, 10); }), platform::errBadFileMode);
    EXPECT_EQ(ErrorOf([&] { platform::WriteBytes(2, std::vector<std::uint8_t>{1}); }),
              platform::errBadFileMode);
    EXPECT_EQ(ErrorOf([&] { platform::WriteRoom(2, 1); }), platform::errBadFileMode);
}

TEST_F(Files, AtTheEndEveryReadGivesNothing)
{
    const auto h = OpenText("a");
    // Asking for more than is left is no error: ten bytes wanted, one given. Only the reads after
    // it find nothing, and they report this as zero or an empty view instead of throwing.
    EXPECT_EQ(platform::ReadBytesView(h, 10).size(), 1u);
    std::u16string buffer(3, u'#');
    std::uint8_t bytes[3];
    EXPECT_EQ(platform::ReadText(h, buffer), 0u);
    EXPECT_EQ(platform::ReadBytes(h, bytes), 0u);
    EXPECT_TRUE(platform::ReadBytesView(h, 10).empty());
}

TEST_F(Files, ByteViewsGiveTheNextBytesInPiecesUpToTheEnd)
{
    std::string bytes;
    // The file ends 77 bytes into a third buffer. Steps of 7 run through all 256 byte values,
    // since 7 is odd, so bytes such as CR, LF and 0xFF are read as well.
    for (std::size_t i = 0; i < 2 * kBufferSize + 77; ++i)
        bytes += static_cast<char>(i * 7);
    const auto h = OpenText(bytes);
    std::string seen;
    // A view may be shorter than the 5000 bytes asked for without the file being at its end; only
    // an empty view means that.
    for (auto v = platform::ReadBytesView(h, 5000); !v.empty();
         v = platform::ReadBytesView(h, 5000)) {
        ASSERT_LE(v.size(), 5000u);
        seen.append(reinterpret_cast<const char*>(v.data()), v.size());
    }
    EXPECT_EQ(seen, bytes);
    EXPECT_TRUE(platform::ReadBytesView(h, 5000).empty());
}

// The range under test runs from before up to the smaller of size and before + max. before must
// not exceed size, since the loop that reads those bytes ahead would not finish.
struct AnyOrderCase {
    const char* name;
    std::size_t size;   // of the file
    std::size_t before; // bytes read by views first
    std::size_t max;    // handed to ReadBytesInAnyOrder
};

class ReadsInAnyOrder : public Files, public testing::WithParamInterface<AnyOrderCase> {};

// The pieces may come in any order and from several threads: together they
// hold each byte of the range once, and reading goes on right after it.
TEST_P(ReadsInAnyOrder, EachByteOfTheRangeOnceThenTheNext)
{
    const auto& c = GetParam();
    std::string bytes(c.size, '\0');
    // The fixed seed gives the same bytes in each run, and their lack of pattern makes a piece
    // from a wrong offset show up in the comparison.
    std::mt19937 random(7);
    for (auto& b : bytes)
        b = static_cast<char>(random());
    const auto h = OpenText(bytes);
    // Loops because a single view may give fewer bytes than asked for.
    for (std::size_t done = 0; done < c.before;)
        done += platform::ReadBytesView(h, c.before - done).size();

    // Each piece must hold the bytes at its offset; each byte comes once.
    std::mutex m;
    std::vector<int> times(c.size, 0);
    std::int64_t handed = 0;
    bool misplaced = false;
    // The callback may run on several threads at once. Everything it changes is read again only
    // after this call has returned, then without the lock, so the call must not return before the
    // last piece is handled.
    const auto got = platform::ReadBytesInAnyOrder(
        h, static_cast<std::int64_t>(c.max),
        [&](std::int64_t at, std::span<const std::uint8_t> piece) {
            // Offsets count from the reading position and not from the start of the file: with 10
            // bytes read before, offset 0 is byte 10.
            const std::size_t from = c.before + static_cast<std::size_t>(at);
            const std::lock_guard lock(m);
            // The limits are tested before memcmp and end the condition early, so a wrong offset
            // or length is noted without reading outside the expected bytes.
            if (at < 0 || from + piece.size() > c.size ||
                std::memcmp(piece.data(), bytes.data() + from, piece.size()) != 0) {
                // Only a flag is set here; the check itself is made on the test's own thread once
                // all pieces are in.
                misplaced = true;
                return;
            }
            for (std::size_t i = from; i < from + piece.size(); ++i)
                ++times[i];
            handed += static_cast<std::int64_t>(piece.size());
        });
    // For LargeBeyondTheEnd the file's size wins: 9 buffers and 3 bytes, not 20 buffers. For
    // LargeFromAnOddPlace the range wins: from one buffer and 1 byte on, 7 buffers long, it ends
    // at 8 buffers and 1 byte.
    const std::size_t end = std::min(c.size, c.before + c.max);
    EXPECT_FALSE(misplaced);
    EXPECT_EQ(got, static_cast<std::int64_t>(end - c.before));
    EXPECT_EQ(handed, got);
    // Bytes outside the range must have been handed out zero times, those inside exactly once. The
    // loop stops at the first wrong byte to keep a failure short.
    for (std::size_t i = 0; i < c.size; ++i)
        if (times[i] != (i >= c.before && i < end ? 1 : 0)) {
            ADD_FAILURE() << "byte " << i << " handed " << times[i] << " times";
            break;
        }

    // Reading by views has to go on at the first byte after the range, whichever piece was read
    // last. When the range reached the end of the file, substr gives an empty string and the view
    // must be empty too.
    const auto rest = platform::ReadBytesView(h, 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data()), rest.size()),
              bytes.substr(end, 16));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsInAnyOrder,
    testing::Values(
        AnyOrderCase{"Small", 5000, 0, 5000},
        AnyOrderCase{"LargeWhole", 9 * kBufferSize + 3, 0, 9 * kBufferSize + 3},
        AnyOrderCase{"LargeBeyondTheEnd", 9 * kBufferSize + 3, 0, 20 * kBufferSize},
        AnyOrderCase{"LargeUpToAMiddleByte", 9 * kBufferSize + 3, 0, 6 * kBufferSize + 1},
        AnyOrderCase{"LargeAfterBufferedBytes", 9 * kBufferSize + 3, 10, 6 * kBufferSize},
        AnyOrderCase{"LargeFromAnOddPlace", 9 * kBufferSize + 3, kBufferSize + 1, 7 * kBufferSize}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of a large file is where the system says it is when asked, so
// bytes added after it was met are read.
TEST_F(Files, BytesAddedAfterTheEndWasMetAreReadOn)
{
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below it runs on Windows.
    GTEST_SKIP() << "Windows' C runtime keeps answering the end once it met it";
#endif
    // Exactly two buffers long, so the last full read gives no hint of the end; it shows only when
    // a further read brings nothing.
    const std::string bytes(2 * kBufferSize, 'a');
    WriteFile(dir / "waechst", bytes);
    platform::OpenBinaryRead(dir / "waechst", 1);
    std::size_t seen = 0;
    for (auto v = platform::ReadBytesView(1, kBufferSize); !v.empty();
         v = platform::ReadBytesView(1, kBufferSize))
        seen += v.size();
    EXPECT_EQ(seen, bytes.size());
    // The stream is a temporary, destroyed at the end of this statement. The three bytes are
    // therefore flushed and the file is closed before the next read.
    std::ofstream(dir / "waechst", std::ios::binary | std::ios::app) << "xyz";
    const auto v = platform::ReadBytesView(1, kBufferSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data()), v.size()), "xyz");
}

TEST_F(Files, ReadTextDecodesTheNextBytesAndStopsAtTheEnd)
{
    // Five bytes read through a buffer of three: first a, ü and CR, then LF and b. The split falls
    // between CR and LF, and both must arrive as they are, neither joined nor dropped.
    const auto h = OpenText(FromHex("61 FC 0D 0A 62")); // a ü CR LF b
    std::u16string buffer(3, u'#');
    EXPECT_EQ(platform::ReadText(h, buffer), 3u);
    EXPECT_EQ(buffer, u"a\u00FC\r");
    EXPECT_EQ(platform::ReadText(h, buffer), 2u);
    // Only the first two characters count after the second call, which returned 2; the third place
    // is not part of its result.
    EXPECT_EQ(buffer.substr(0, 2), u"\nb");
    EXPECT_TRUE(platform::ReadBytesView(h, 1).empty());
}

// --- Writing and lengths ------------------------------------------------

TEST_F(Files, WritesExactlyTheBytesSmallWritesAndLargeOnes)
{
    platform::OpenReplacement(dir / "neu", 1, Model());
    const std::vector<std::uint8_t> big(kBufferSize * 2 + 3, 0xC3);
    // A zero byte and a lone LF must reach the file unchanged, with no CR put before the LF.
    platform::WriteBytes(1, std::vector<std::uint8_t>{0x00, 0x0A});
    // The length of the open file counts these two bytes at once, without a flush being asked for.
    EXPECT_EQ(platform::LengthOf(1), 2);
    platform::WriteBytes(1, big);
    EXPECT_EQ(platform::LengthOf(1), static_cast<std::int64_t>(big.size() + 2));
    platform::CommitReplacement(1, dir / "neu");
    EXPECT_EQ(platform::FileLength(dir / "neu"), static_cast<std::int64_t>(big.size() + 2));
    EXPECT_EQ(ReadFile(dir / "neu").substr(0, 3), FromHex("00 0A C3"));
}

// A temporary file held as a running conversion holds it: under an
// exclusive lock, or on Windows open without delete sharing.
class HeldTemp {
public:
    explicit HeldTemp(const fs::path& p)
    {
        WriteFile(p, "lebt");
#ifdef _WIN32
        // Leaves out FILE_SHARE_DELETE, so that Windows refuses to delete or rename the file for
        // as long as this handle is open.
        file_ = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file_, INVALID_HANDLE_VALUE);
#else
        fd_ = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
        // A flock lock belongs to the open file description and not to the process. The services'
        // own open of the same file therefore meets the lock even though both happen in this one
        // process, which lets the test play a second run.
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
#endif
    }
    ~HeldTemp()
    {
#ifdef _WIN32
        CloseHandle(file_);
#else
        ::close(fd_);
#endif
    }
    // A copy would close the same handle or descriptor a second time.
    HeldTemp(const HeldTemp&) = delete;
    HeldTemp& operator=(const HeldTemp&) = delete;

private:
#ifdef _WIN32
    HANDLE file_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// What runs that died before their rename left is removed by the next
// replacement in that folder; a live run's file, and names of other
// shapes, stay.
TEST_F(Files, AReplacementRemovesTheTemporaryFilesOfDeadRunsOnly)
{
    // The only leftover of the right shape: ".zf", eight lowercase hex digits, ".tmp". The next
    // three names each miss it by one thing: capital letters, seven digits instead of eight, and
    // no leading dot.
    WriteFile(dir / ".zf0123abcd.tmp", "tot");
    WriteFile(dir / ".zfABCDEF01.tmp", "anders");
    WriteFile(dir / ".zf0123abc.tmp", "anders");
    WriteFile(dir / "zf0123abcd.tmp", "anders");
    // A local object, so its lock is held until after the folder has been listed. The name has the
    // right shape, which leaves the lock as the only reason for it to stay.
    const HeldTemp live(dir / ".zf89abcdef.tmp");
    const platform::Handle model = Model();
    platform::OpenReplacement(dir / "neu", 1, model);
    platform::WriteBytes(1, std::vector<std::uint8_t>{'n'});
    platform::CommitReplacement(1, dir / "neu");
    platform::Close(model);
    // Of the files put there, only .zf0123abcd.tmp is gone. The replacement's own temporary name
    // is gone as well, since the file is now called "neu".
    EXPECT_EQ(testfiles::Listing(dir.path()),
              testfiles::ListingOf({".zf0123abc.tmp", ".zf89abcdef.tmp", ".zfABCDEF01.tmp", "neu",
                                    "quelle", "zf0123abcd.tmp"}));
}

// Bytes built in the write room are written in place, in order with bytes
// written from elsewhere, also when the room makes the buffer go out.
TEST_F(Files, BytesBuiltInTheWriteRoomAreWrittenInOrder)
{
    platform::OpenReplacement(dir / "neu", 1, Model());
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Lines grow from 7 characters at i = 0 to 2102 at i = 299, so the later rooms are 6370
        // bytes long and come to lie at many different places in the buffer.
        const std::string line = "Zeile " + std::to_string(i) + std::string(i * 7, 'x');
        const auto room = platform::WriteRoom(1, 3 * line.size() + 64);
        // Asserted and not just expected, because the copy below would run past a shorter room.
        ASSERT_EQ(room.size(), 3 * line.size() + 64);
        std::copy(line.begin(), line.end(), room.begin());
        // The bytes handed in already lie in the room itself, and only the front part of it is
        // used. The rest of the room must not find its way into the file.
        platform::WriteBytes(1, room.first(line.size()));
        // These two bytes come from outside the room and have to follow directly on the line. The
        // room is asked for anew on each round, after these writes have moved the end of the data.
        platform::WriteBytes(1, std::vector<std::uint8_t>{'\r', '\n'});
        expected += line + "\r\n";
    }
    // One byte above the limit gives an empty span and no error. The comparison at the end shows
    // that the question itself added nothing to the file.
    EXPECT_TRUE(platform::WriteRoom(1, platform::kWriteRoomMax + 1).empty());
    platform::CommitReplacement(1, dir / "neu");
    EXPECT_EQ(ReadFile(dir / "neu"), expected);
}

// A file of many buffers, the ring of write buffers round three times: each
// full buffer goes out while the next fills, in order with large writes
// that bypass the buffer, and the open file's length counts all of it at
// every point.
TEST_F(Files, ManyBuffersGoOutInOrderWithLargeWritesBetween)
{
    platform::OpenReplacement(dir / "neu", 1, Model());
    std::string expected;
    // Runs until three times the content of all write buffers has been written, so each buffer is
    // used again after it has gone out.
    for (int i = 0; expected.size() < 3 * platform::kWriteBuffers * kBufferSize; ++i) {
        // Every 500th write is at least a full buffer. At i = 499 it is a buffer and 2 bytes of
        // the letter F, as 499 % 7 is 2 and 499 % 26 is 5. The odd sizes shift where later lines
        // fall in the buffer.
        if (i % 500 == 499) {
            const std::vector<std::uint8_t> big(kBufferSize + static_cast<std::size_t>(i % 7),
                                                static_cast<std::uint8_t>('A' + i % 26));
            platform::WriteBytes(1, big);
            expected.append(big.begin(), big.end());
        } else {
            // The number at the start makes each line different, so swapped or repeated buffers
            // show up in the comparison.
            const std::string line =
                std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x') + "\r\n";
            const auto room = platform::WriteRoom(1, line.size());
            std::copy(line.begin(), line.end(), room.begin());
            platform::WriteBytes(1, room.first(line.size()));
            expected += line;
        }
        if (i % 997 == 0) {
            // Compared with all bytes accepted so far, some of which may still be in a buffer or
            // on their way out.
            ASSERT_EQ(platform::LengthOf(1), static_cast<std::int64_t>(expected.size()));
        }
    }
    platform::CommitReplacement(1, dir / "neu");
    // Compared inside EXPECT_TRUE so that a mismatch does not print both contents, which are many
    // buffers long.
    EXPECT_TRUE(ReadFile(dir / "neu") == expected);
}

#ifndef _WIN32
// Where the system gives no more threads, files are read and written on the
// calling one, with the same bytes. In a child process of its own: the
// limit on threads binds root only once it has given up being root.
TEST_F(Files, WithoutThreadsToBeHadTheBytesAreTheSame)
{
    std::string bytes(6 * kBufferSize + 5, '\0');
    std::mt19937 random(3);
    for (auto& b : bytes)
        b = static_cast<char>(random());
    WriteFile(dir / "quelle", bytes);
    // The child goes on as another user, who must still be able to read the source and create
    // files in this folder.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "quelle", fs::perms::all);

    // Answers with a bool instead of using expectations, because it runs in the child, whose exit
    // code is what the parent checks. It reads the source once for a checksum and once more to
    // copy it.
    const auto sameBytes = [&] {
        platform::OpenBinaryRead(dir / "quelle", 1);
        std::int64_t sum = 0, want = 0;
        for (const auto b : bytes)
            want += static_cast<std::uint8_t>(b);
        // The limit is far above the file's size, so everything up to the end is read. The sum
        // does not depend on the order of the pieces, and it needs no lock because the child has
        // just shown that no further thread can be started.
        const auto n = platform::ReadBytesInAnyOrder(
            1, 1 << 30, [&](std::int64_t, std::span<const std::uint8_t> piece) {
                for (const auto b : piece)
                    sum += b;
            });
        platform::Close(1);
        if (n != static_cast<std::int64_t>(bytes.size()) || sum != want)
            return false;
        // Opened afresh since the first pass read to the end. The same handle then serves as the
        // source of rights for handle 2.
        platform::OpenBinaryRead(dir / "quelle", 1);
        platform::OpenReplacement(dir / "ziel", 2, 1);
        for (auto v = platform::ReadBytesView(1, kBufferSize); !v.empty();
             v = platform::ReadBytesView(1, kBufferSize))
            platform::WriteBytes(2, v);
        // Before CloseAll, which would drop a replacement that has not been committed.
        platform::CommitReplacement(2, dir / "ziel");
        platform::CloseAll();
        return ReadFile(dir / "ziel") == bytes;
    };
    const auto child = [&] {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. The exit codes 3, 4, 5 and 1 tell which step of the child failed.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            std::_Exit(3);
        // The limit counts all processes and threads of the user, and the child is already one of
        // them, so no other can be added.
        const rlimit low{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &low) != 0)
            std::_Exit(4);
        try {
            // Makes sure the limit works before anything is tested. If a thread could still be
            // started, the child leaves with 5, as the test would otherwise pass without having
            // tried the case.
            std::thread([] {}).join();
            std::_Exit(5); // threads are still to be had
        } catch (const std::system_error&) {
        }
        // _Exit ends the child at once, without exit handlers or the destructors of static
        // objects, which are the parent's business.
        std::_Exit(sameBytes() ? 0 : 1);
    };
    // The statement runs in a child process, so the handles opened and the rights given up there
    // do not touch this process or the tests that follow.
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
#endif

TEST_F(Files, LengthsOfOpenAndNamedFiles)
{
    WriteFile(dir / "a", std::string(5000, 'x'));
    platform::OpenBinaryRead(dir / "a", 1);
    // The length is asked once through the handle and once by path. Only the question by path can
    // meet a missing file.
    EXPECT_EQ(platform::LengthOf(1), 5000);
    EXPECT_EQ(platform::FileLength(dir / "a"), 5000);
    EXPECT_EQ(ErrorOf([&] { platform::FileLength(dir / "b"); }), platform::errFileNotFound);
}

// Where the system has no unnamed files: a new file beside the target
// whose name starts with a dot (hidden by the file managers of Linux; not
// by Windows Explorer), of a name that fits wherever the target's fits.
TEST_F(Files, ANamedReplacementIsADotFileOfAFixedShortName)
{
    // A guard object, because an ASSERT below returns from the test early; its destructor turns
    // unnamed files on again on every way out.
    struct Named {
        Named() { platform::UseUnnamedFiles(false); }
        ~Named() { platform::UseUnnamedFiles(true); }
    } named;
    const auto model = Model();
    // At 250 characters a temporary name made by adding to the target's would pass the usual limit
    // of 255. The name must come out 15 long for each of the three.
    for (const std::size_t length : {1, 100, 250}) {
        const auto target = dir / std::string(length, 'k');
        platform::OpenReplacement(target, 1, model);
        // Two replacements of one target are open at once, so their temporary names must differ.
        platform::OpenReplacement(target, 2, model);
        std::vector<fs::path> temps;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "quelle")
                temps.push_back(e.path());
        ASSERT_EQ(temps.size(), 2u) << "one file each, none the target";
        for (const auto& temp : temps) {
            const std::string name = temp.filename().string();
            // 15 is 3 for ".zf", 8 in the middle and 4 for ".tmp", which therefore starts at
            // position 11.
            EXPECT_EQ(name.size(), 15u) << name;
            EXPECT_EQ(name.substr(0, 3), ".zf");
            EXPECT_EQ(name.substr(11), ".tmp");
        }
        // Closing without a commit removes the temporary files; otherwise the next round would
        // count more than two.
        platform::Close(1);
        platform::Close(2);
    }
}

TEST_F(Files, NameFitsUpToTheFolderLimit)
{
    long max = 255;
#ifndef _WIN32
    // The limit is asked of the file system that holds the folder, as not all allow 255 bytes.
    // pathconf gives -1 on an error or where there is no limit, and the assertion stops the test
    // then.
    max = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(max, 0);
#endif
    const auto n = static_cast<std::size_t>(max);
    EXPECT_TRUE(platform::NameFits(dir / std::string(n, 'a')));
    EXPECT_FALSE(platform::NameFits(dir / std::string(n + 1, 'a')));
    // Such a path has no folder part, so the limit has to be looked up for the current folder.
    EXPECT_TRUE(platform::NameFits(std::string(n, 'a'))) << "a name in the current folder";
}

// --- Replacements: a new file that takes an old one's name when complete ---

// With unnamed files where the system has them, and with the named fallback.
class Replacement : public Files, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { platform::UseUnnamedFiles(GetParam()); }
    // The base closes the handles first, while the mode they were opened in still applies. Then
    // unnamed files are turned on again for the tests that do not set the mode themselves.
    void TearDown() override
    {
        Files::TearDown();
        platform::UseUnnamedFiles(true);
    }

    // The names in the folder other than `keep` and the model's: the
    // temporary files.
    std::vector<std::string> Others(const std::string& keep) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != keep && e.path().filename() != "quelle")
                names.push_back(e.path().filename().string());
        return names;
    }

    void Write(platform::Handle h, std::string_view bytes)
    {
        platform::WriteBytes(h,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
};

TEST_P(Replacement, LeavesTheOldFileUntilCommittedThenReplacesItAsAWhole)
{
    const auto target = dir / "kunden-utf8.csv";
    WriteFile(target, std::string(10000, 'O'));
    // On POSIX systems a rename needs write permission on the folder and not on the file it
    // replaces.
    fs::permissions(target, fs::perms::owner_read); // read-only: replaced all the same
    platform::OpenReplacement(target, 1, Model());
    Write(1, std::string(300000, 'n')); // more than one buffer: some on disk already
    // Although part of the new content may be on disk by now, the target still shows the old file
    // in full.
    EXPECT_EQ(ReadFile(target), std::string(10000, 'O'));
    const auto others = Others("kunden-utf8.csv");
    if (GetParam()) {
        // Asking for unnamed files is no guarantee: where the system has none, one temporary file
        // is visible. Hence at most one here, but exactly one in the named mode below.
        EXPECT_LE(others.size(), 1u); // no name at all where the system offers it
    } else {
        ASSERT_EQ(others.size(), 1u);
        EXPECT_EQ(others[0].size(), 15u) << others[0];
    }
    platform::CommitReplacement(1, target);
    EXPECT_EQ(ReadFile(target), std::string(300000, 'n'));
    EXPECT_EQ(Others("kunden-utf8.csv"), std::vector<std::string>{});
    EXPECT_EQ(platform::OpenHandleCount(), 1) << "only the model stays open";
}

TEST_P(Replacement, CreatesAMissingTarget)
{
    platform::OpenReplacement(dir / "neu.csv", 1, Model());
    Write(1, "a");
    platform::CommitReplacement(1, dir / "neu.csv");
    EXPECT_EQ(ReadFile(dir / "neu.csv"), "a");
    EXPECT_EQ(Others("neu.csv"), std::vector<std::string>{});
}

TEST_P(Replacement, AbandonedOrClosedLeavesNothingAndTheOldFileAsItWas)
{
    const auto target = dir / "kunden-utf8.csv";
    WriteFile(target, "alt");
    // Abandon and Close must do the same to an uncommitted replacement. The second round works on
    // the file the first one had to leave untouched.
    for (const bool abandon : {true, false}) {
        platform::OpenReplacement(target, 1, Model());
        Write(1, std::string(300000, 'n'));
        abandon ? platform::Abandon(1) : platform::Close(1);
        EXPECT_EQ(ReadFile(target), "alt");
        EXPECT_EQ(Others("kunden-utf8.csv"), std::vector<std::string>{});
    }
}

TEST_P(Replacement, FailedCommitLeavesTheOldFolderAsItWas)
{
    // The rename fails: a folder of the target's name is not replaced.
    const auto target = dir / "ordner.csv";
    fs::create_directory(target);
    // Makes the folder non-empty, so its content can show afterwards that the failed commit
    // changed nothing.
    WriteFile(target / "drin", "x");
    platform::OpenReplacement(target, 1, Model());
    Write(1, "neu");
    // Only failure as such is asked for; the number is left open. The failed commit must still
    // free handle 1, which the next line checks.
    EXPECT_NE(ErrorOf([&] { platform::CommitReplacement(1, target); }), 0);
    EXPECT_EQ(platform::OpenHandleCount(), 1) << "only the model stays open";
    EXPECT_EQ(ReadFile(target / "drin"), "x");
    EXPECT_EQ(Others("ordner.csv"), std::vector<std::string>{});
}

TEST_P(Replacement, TooLongATargetNameIsSaidSo)
{
    // Past any folder's limit; the replacement's own name is short.
    const auto target = dir / std::string(300, 'k');
    // Opening succeeds despite the 300 characters, because the target's name is first used at the
    // commit. That is where the error has to come from.
    platform::OpenReplacement(target, 1, Model());
    Write(1, "neu");
    try {
        platform::CommitReplacement(1, target);
        ADD_FAILURE() << "committed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), platform::errBadFileNameOrNumber);
        EXPECT_EQ(e.Description(), "Der Name der Zieldatei ist zu lang.");
    }
    EXPECT_EQ(Others(""), std::vector<std::string>{});
}

TEST_P(Replacement, OnlyAReplacementIsCommitted)
{
    WriteFile(dir / "a", "x");
    platform::OpenBinaryRead(dir / "a", 1);
    EXPECT_EQ(ErrorOf([&] { platform::CommitReplacement(1, dir / "b"); }),
              platform::errBadFileMode);
    EXPECT_FALSE(fs::exists(dir / "b"));
}

TEST_P(Replacement, CannotBeOpenedInAMissingFolder)
{
    // Model() is evaluated before the call, so handle 9 is open even though the replacement itself
    // fails and takes no handle.
    EXPECT_EQ(ErrorOf([&] { platform::OpenReplacement(dir / "fehlt" / "x.csv", 1, Model()); }),
              platform::errPathNotFound);
    EXPECT_EQ(platform::OpenHandleCount(), 1) << "only the model is open";
}

#ifndef _WIN32
// The modes of the files this process has open in `folder` but `skip`,
// named or not (one without a name shows as "folder/#inode (deleted)").
std::vector<mode_t> OpenModesIn(const fs::path& folder, const std::string& skip)
{
    // The links under /proc show paths with all symbolic links resolved, so the folder has to be
    // resolved too. The slash at the end keeps out neighbours whose names merely begin the same.
    const std::string prefix = fs::canonical(folder).string() + "/";
    std::vector<mode_t> modes;
    // The listing includes the descriptor this loop itself uses, which the prefix drops because it
    // leads into /proc. An entry that can no longer be read is passed over through ec.
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto to = fs::read_symlink(e.path(), ec).string();
        struct stat st {};
        // stat goes through the /proc entry to the open file itself and so works for a file that
        // has no name. The mask 07777 keeps the permission bits and drops the file type.
        if (!ec && to.rfind(prefix, 0) == 0 && to != prefix + skip &&
            ::stat(e.path().c_str(), &st) == 0)
            modes.push_back(st.st_mode & 07777);
    }
    return modes;
}

// The mode each name of a replacement had when it got it.
std::vector<std::pair<std::string, mode_t>> g_named;

// Records the mode at the moment of the call, since a later look could miss rights that were too
// wide only for a short time. It receives nothing but the path, so the results go into a global.
void RecordNamed(const fs::path& named)
{
    struct stat st {};
    ::stat(named.c_str(), &st);
    g_named.emplace_back(named.filename().string(), st.st_mode & 07777);
}

// The new file is never open to more people than it will be at the end:
// not while it is written (unnamed or not), not when it gets a temporary
// name, not when it gets the target's.
TEST_P(Replacement, IsNeverOpenToMoreThanAtTheEnd)
{
    // A fixed mask that leaves reading to group and others. Under a stricter one from the
    // environment, a file created with too wide a mode would go unnoticed.
    const mode_t mask = ::umask(022);
    const auto target = dir / "kunden-utf8.csv";
    // Private either way: by the source's rights, or by the old target's.
    for (const bool old : {false, true}) {
        if (old) {
            WriteFile(target, "alt");
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        }
        g_named.clear();
        // Set before the replacement is opened, because in the named mode the file can get its
        // temporary name right there.
        platform::WatchReplacementNames(RecordNamed);
        platform::OpenReplacement(
            target, 1,
            Model(old ? fs::perms::all : fs::perms::owner_read | fs::perms::owner_write));
        Write(1, std::string(300000, 'n'));
        // Taken after 300000 bytes and before the commit. The model is left out by name, since it
        // is open in the same folder and readable by all in the second round.
        const auto whileWritten = OpenModesIn(dir.path(), "quelle");
        EXPECT_EQ(whileWritten.size(), 1u) << "the new file";
        for (const mode_t m : whileWritten)
            EXPECT_EQ(m & 077, 0u) << "open while written with mode " << std::oct << m;
        platform::CommitReplacement(1, target);
        platform::WatchReplacementNames(nullptr);
        // Asserted because back() on an empty vector is undefined. The last name recorded must be
        // the target's; any before it are temporary ones and have to meet the same mode.
        ASSERT_FALSE(g_named.empty());
        EXPECT_EQ(g_named.back().first, "kunden-utf8.csv");
        for (const auto& [name, m] : g_named)
            EXPECT_EQ(m, 0600u) << name << " had mode " << std::oct << m;
        EXPECT_EQ(Others("kunden-utf8.csv"), std::vector<std::string>{});
    }
    ::umask(mask);
}
#endif

#ifdef _WIN32
// The replaced file's attributes stay, read-only and hidden included, and
// its security where the system keeps one.
TEST_P(Replacement, KeepsTheOldTargetsAttributesAndSecurity)
{
    const auto target = dir / "kunden-utf8.csv";
    WriteFile(target, "alt");
    // Everyone may read, the owner (who made it) all: not what a new file
    // in the folder would get.
    const wchar_t* const sddl = L"D:P(A;;FA;;;OW)(A;;FR;;;WD)";
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &wanted,
                                                                     nullptr));
    // A refusal is only remembered here. The attributes can still be tested, and the part about
    // the access list is skipped at the very end.
    const bool secured = SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, wanted) != 0;
    LocalFree(wanted);
    // Gives the access list as text, so two files can be compared as strings, or an empty string
    // when it cannot be read.
    const auto daclOf = [](const fs::path& p) {
        std::vector<std::uint8_t> sd(4096);
        DWORD need = 0;
        if (!GetFileSecurityW(p.c_str(), DACL_SECURITY_INFORMATION, sd.data(),
                              static_cast<DWORD>(sd.size()), &need))
            return std::wstring();
        LPWSTR text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
                sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
            return std::wstring();
        std::wstring s = text;
        LocalFree(text);
        return s;
    };
    // Read back from the file instead of comparing with the text above, as the system may write
    // the same list differently.
    const std::wstring before = daclOf(target);
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), kKept));

    platform::OpenReplacement(target, 1, Model());
    Write(1, "neu");
    platform::CommitReplacement(1, target);
    EXPECT_EQ(ReadFile(target), "neu");
    const DWORD attr = GetFileAttributesW(target.c_str());
    EXPECT_EQ(attr & kKept, kKept) << std::hex << attr;
    EXPECT_EQ(Others("kunden-utf8.csv"), std::vector<std::string>{});
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL); // for the folder's removal
    // Wine shows a list made from the host's mode bits instead.
    if (!secured || before.rfind(L"D:P", 0) != 0)
        GTEST_SKIP() << "the system keeps no access list of a file's own here";
    EXPECT_TRUE(daclOf(target) == before) << "the old target's access list is gone";
}
#endif

// Each of these tests runs twice, with unnamed files asked for and with the named fallback, so
// both ways must behave alike.
INSTANTIATE_TEST_SUITE_P(Files, Replacement, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// --- Names in folders ----------------------------------------------------

TEST_F(Files, ChangeDirEntersAFolderOrFails)
{
    // The current folder belongs to the whole process. It is put back before the temporary folder
    // is removed, and relative paths in later tests keep their meaning.
    const auto before = fs::current_path();
    fs::create_directory(dir / "sub");
    platform::ChangeDir(dir / "sub");
    // Compares the folders themselves, since the system may report the path in another spelling,
    // for example with links resolved.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir / "sub"));
    fs::current_path(before);
    EXPECT_EQ(ErrorOf([&] { platform::ChangeDir(dir / "fehlt"); }), platform::errPathNotFound);
    // A failed change must leave the process where it was.
    EXPECT_EQ(fs::current_path(), before);
}

// --- Error numbers -------------------------------------------------------

struct Mapping {
    const char* name;
    int err;
    int number;
};

class MapsSystemErrors : public testing::TestWithParam<Mapping> {};

TEST_P(MapsSystemErrors, OntoTheClassicNumbers)
{
    // The system category holds errno values on POSIX and Win32 codes on Windows, so there is one
    // table for each.
    const std::error_code ec(GetParam().err, std::system_category());
    EXPECT_EQ(platform::ErrorNumberFor(ec), GetParam().number);
    EXPECT_NE(platform::ErrorText(GetParam().number),
              platform::ErrorText(0)); // each has a text of its own
}

#ifdef _WIN32
// The system's own errors there are Win32 codes.
INSTANTIATE_TEST_SUITE_P(
    Table, MapsSystemErrors,
    testing::Values(Mapping{"FileNotFound", ERROR_FILE_NOT_FOUND, platform::errFileNotFound},
                    Mapping{"PathNotFound", ERROR_PATH_NOT_FOUND, platform::errPathNotFound},
                    Mapping{"Access", ERROR_ACCESS_DENIED, platform::errPermissionDenied},
                    Mapping{"Sharing", ERROR_SHARING_VIOLATION, platform::errPermissionDenied},
                    Mapping{"Lock", ERROR_LOCK_VIOLATION, platform::errPermissionDenied},
                    Mapping{"WriteProtect", ERROR_WRITE_PROTECT, platform::errPermissionDenied},
                    Mapping{"DiskFull", ERROR_DISK_FULL, platform::errDiskFull},
                    Mapping{"HandleDiskFull", ERROR_HANDLE_DISK_FULL, platform::errDiskFull},
                    Mapping{"NotReady", ERROR_NOT_READY, platform::errDeviceUnavailable},
                    Mapping{"NotSupported", ERROR_NOT_SUPPORTED, platform::errNotSupported},
                    Mapping{"Unknown", ERROR_INVALID_DATA, platform::errDeviceIO},
                    Mapping{"InvalidName", ERROR_INVALID_NAME, platform::errBadFileNameOrNumber},
                    Mapping{"TooManyOpen", ERROR_TOO_MANY_OPEN_FILES, platform::errTooManyFiles},
                    Mapping{"ReadFault", ERROR_READ_FAULT, platform::errDeviceIO}),
    [](const auto& info) { return std::string(info.param.name); });
#else
// ENOENT alone means a missing file here, although opening a file in a missing folder has to
// report the path; that difference is made when opening, not in this mapping. EINTR and EPIPE end
// up as plain device errors.
INSTANTIATE_TEST_SUITE_P(
    Table, MapsSystemErrors,
    testing::Values(Mapping{"NoEntry", ENOENT, platform::errFileNotFound},
                    Mapping{"NotADirectory", ENOTDIR, platform::errPathNotFound},
                    Mapping{"Access", EACCES, platform::errPermissionDenied},
                    Mapping{"ReadOnlyFs", EROFS, platform::errPermissionDenied},
                    Mapping{"NoSpace", ENOSPC, platform::errDiskFull},
                    Mapping{"TooBig", EFBIG, platform::errDiskFull},
                    Mapping{"Io", EIO, platform::errDeviceIO},
                    Mapping{"NoDevice", ENXIO, platform::errDeviceUnavailable},
                    Mapping{"NoMedium", ENOMEDIUM, platform::errDeviceUnavailable},
                    Mapping{"TooManyOpen", EMFILE, platform::errTooManyFiles},
                    Mapping{"Busy", EBUSY, platform::errPermissionDenied},
                    Mapping{"TextBusy", ETXTBSY, platform::errPermissionDenied},
                    Mapping{"NotConnected", ENOTCONN, platform::errDeviceUnavailable},
                    Mapping{"NoSys", ENOSYS, platform::errNotSupported},
                    Mapping{"NotSupported", EOPNOTSUPP, platform::errNotSupported},
                    Mapping{"Loop", ELOOP, platform::errPathFileAccess},
                    Mapping{"Interrupted", EINTR, platform::errDeviceIO},
                    Mapping{"PipeClosed", EPIPE, platform::errDeviceIO}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

struct Worded {
    const char* name;
    std::error_code ec;
    int number;
    std::string text;
    // Rows that need no special cause leave this out and so require the answer Other.
    platform::Cause cause = platform::Cause::Other;
};

class WordsSystemErrors : public testing::TestWithParam<Worded> {};

// The texts that say more than the number's standard text, and one that
// keeps it; the same through RaiseErrno and from a caught system error.
TEST_P(WordsSystemErrors, WithATextThatFitsTheCause)
{
    const Worded& w = GetParam();
    try {
        // The category picks the way in: errno values go through RaiseErrno, the system's own
        // codes through RaiseSystemError. On Windows the table has rows of both kinds.
        if (w.ec.category() == std::generic_category())
            platform::RaiseErrno(w.ec.value());
        platform::RaiseSystemError(w.ec);
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.Number(), w.number);
        EXPECT_EQ(e.Description(), w.text);
        EXPECT_EQ(e.Why(), w.cause);
    }
    try {
        // The same code, now as a standard exception. CurrentError takes no argument and works on
        // the exception being handled, so it has to be called inside the handler.
        throw std::system_error(w.ec);
    } catch (...) {
        const platform::Error e = platform::CurrentError();
        EXPECT_EQ(e.Number(), w.number);
        EXPECT_EQ(e.Description(), w.text);
        EXPECT_EQ(e.Why(), w.cause);
    }
}

// EIO keeps the plain text of its number, while EINTR, which has no wording of its own, gets the
// system's code added. That code is built from the macro, since its value is up to the system.
INSTANTIATE_TEST_SUITE_P(
    Table, WordsSystemErrors,
    testing::Values(
#ifdef _WIN32
        Worded{"FileTooLarge",
               {ERROR_FILE_TOO_LARGE, std::system_category()},
               platform::errDiskFull,
               "Die Datei ist zu gro\xC3\x9F."},
        Worded{"BrokenPipe",
               {ERROR_BROKEN_PIPE, std::system_category()},
               platform::errDeviceIO,
               "Die lesende Seite der Pipe ist geschlossen."},
        Worded{"DiskFull",
               {ERROR_DISK_FULL, std::system_category()},
               platform::errDiskFull,
               "Datentr\xC3\xA4ger voll",
               platform::Cause::DiskFull},
        Worded{"HandleDiskFull",
               {ERROR_HANDLE_DISK_FULL, std::system_category()},
               platform::errDiskFull,
               "Datentr\xC3\xA4ger voll",
               platform::Cause::DiskFull},
        Worded{"Sharing",
               {ERROR_SHARING_VIOLATION, std::system_category()},
               platform::errPermissionDenied,
               "Die Datei wird von einem anderen Programm verwendet.",
               platform::Cause::InUse},
        Worded{"Lock",
               {ERROR_LOCK_VIOLATION, std::system_category()},
               platform::errPermissionDenied,
               "Die Datei wird von einem anderen Programm verwendet.",
               platform::Cause::InUse},
        Worded{"WriteProtect",
               {ERROR_WRITE_PROTECT, std::system_category()},
               platform::errPermissionDenied,
               "Schreibgesch\xC3\xBCtzter Datentr\xC3\xA4ger",
               platform::Cause::WriteProtected},
        Worded{"AccessDenied",
               {ERROR_ACCESS_DENIED, std::system_category()},
               platform::errPermissionDenied,
               "Zugriff verweigert",
               platform::Cause::Denied},
        Worded{"NotSupported",
               {ERROR_NOT_SUPPORTED, std::system_category()},
               platform::errNotSupported,
               "Der Datentr\xC3\xA4ger unterst\xC3\xBCtzt diesen Vorgang nicht."},
        Worded{"Unknown",
               {ERROR_INVALID_DATA, std::system_category()},
               platform::errDeviceIO,
               "Ger\xC3\xA4te-E/A-Fehler (Systemfehler 13)"},
#endif
        Worded{"FileTooLarge",
               {EFBIG, std::generic_category()},
               platform::errDiskFull,
               "Die Datei ist zu gro\xC3\x9F."},
        Worded{"PipeClosed",
               {EPIPE, std::generic_category()},
               platform::errDeviceIO,
               "Die lesende Seite der Pipe ist geschlossen."},
        Worded{"NameTooLong",
               {ENAMETOOLONG, std::generic_category()},
               platform::errBadFileNameOrNumber,
               "Der Pfad oder ein Name darin ist zu lang."},
        Worded{"NoSpace",
               {ENOSPC, std::generic_category()},
               platform::errDiskFull,
               "Datentr\xC3\xA4ger voll",
               platform::Cause::DiskFull},
        Worded{"ReadOnlyFs",
               {EROFS, std::generic_category()},
               platform::errPermissionDenied,
               "Schreibgesch\xC3\xBCtzter Datentr\xC3\xA4ger",
               platform::Cause::WriteProtected},
        Worded{"Busy",
               {EBUSY, std::generic_category()},
               platform::errPermissionDenied,
               "Die Datei wird von einem anderen Programm verwendet.",
               platform::Cause::InUse},
        Worded{"Access",
               {EACCES, std::generic_category()},
               platform::errPermissionDenied,
               "Zugriff verweigert",
               platform::Cause::Denied},
        Worded{"NoSys",
               {ENOSYS, std::generic_category()},
               platform::errNotSupported,
               "Der Datentr\xC3\xA4ger unterst\xC3\xBCtzt diesen Vorgang nicht."},
        Worded{"Io",
               {EIO, std::generic_category()},
               platform::errDeviceIO,
               "Ger\xC3\xA4te-E/A-Fehler"},
        Worded{"Unknown",
               {EINTR, std::generic_category()},
               platform::errDeviceIO,
               "Ger\xC3\xA4te-E/A-Fehler (Systemfehler " + std::to_string(EINTR) + ")"}),
    [](const auto& info) {
        // On Windows names such as FileTooLarge and Unknown occur in both halves of the table. The
        // ending keeps the test names unique, which gtest requires.
        return std::string(info.param.name) +
               (info.param.ec.category() == std::generic_category() ? "Errno" : "Win32");
    });

#ifdef _WIN32
// Paths as the file services hand them to Windows: the long form where the
// classic calls would refuse them.
struct SystemPathCase {
    const char* name;
    std::wstring given, expected;
};

TEST(SystemPath, TakesTheLongFormWhereThePathIsTooLongForTheClassicCalls)
{
    // A single name of 300 characters already puts the path above the 260 that the classic calls
    // allow.
    const std::wstring longName(300, L'a');
    const SystemPathCase rows[] = {
        {"ShortStays", L"C:\\Daten\\kunden.csv", L"C:\\Daten\\kunden.csv"},
        {"Long", L"C:\\" + longName + L"\\k.csv", L"\\\\?\\C:\\" + longName + L"\\k.csv"},
        {"LongWithSlashesAndDots", L"C:/x/../" + longName + L"/./k.csv",
         L"\\\\?\\C:\\" + longName + L"\\k.csv"},
        {"LongOnAShare", L"\\\\server\\share\\" + longName,
         L"\\\\?\\UNC\\server\\share\\" + longName},
        {"LongFormStays", L"\\\\?\\C:\\" + longName, L"\\\\?\\C:\\" + longName},
        {"ShortRelativeStays", L"kunden.csv", L"kunden.csv"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::os::SystemPath(row.given).native(), row.expected) << row.name;
}
#endif

} // namespace
