// Card codes to picture codes and resource numbers, the refusal of codes without a picture, the
// id tables, and the temporary picture file's number and privacy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "gifcontrol/StillGif.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Pictures.h"
#include "table/TableSurface.h"
#include "table/TableSurfaceChanges.h"
#include "table/TempGifFolder.h"

namespace pexadu {
namespace {

using test::TableClient;

// One row of the card table: what goes into MakeCardCode, and the picture code and resource
// numbers that must come out. In the rows the suit bits 1, 2, 4 and 8 are diamonds, clubs, hearts
// and spades; face 1 is the ace and 13 the king.
struct CardCase {
    const char* name;
    std::uint8_t suitBit, face, cardId;
    // In the rows this is 16 times the suit's place (diamonds 0 to spades 3) plus the face, with
    // the ace counted as 14 and the two as 15: king of clubs 16 + 13 = 29, ace of spades 48 + 14 =
    // 62, two of diamonds 15.
    std::int16_t picCode;
    // At full scale the rows have the resource number equal to the picture code. At the reduced
    // scale it is 300 + 13 times the suit's place + face, with the ace low: seven of spades 300 +
    // 39 + 7 = 346, ace of spades 340.
    std::int16_t fullResource, reducedResource;
};

// The card id must not influence the picture: the ace of spades gives 62 with id 5 and with id
// 128. Ids 0, 127, 128 and 255 are the edges of the signed and unsigned byte ranges.
const CardCase kCards[] = {
    {"ace of spades", 8, 1, 5, 62, 62, 340},
    {"two of diamonds", 1, 2, 9, 15, 15, 302},
    {"three of diamonds", 1, 3, 1, 3, 3, 303},
    {"king of hearts", 4, 13, 40, 45, 45, 339},
    {"seven of spades", 8, 7, 0, 55, 55, 346},
    {"ace of clubs", 2, 1, 17, 30, 30, 314},
    {"king of clubs", 2, 13, 100, 29, 29, 326},
    {"queen of diamonds", 1, 12, 127, 12, 12, 312},
    // Card ids of 128 and more are the same cards (their codes are negative as signed numbers).
    {"ace of spades, id 128", 8, 1, 128, 62, 62, 340},
    {"king of hearts, id 200", 4, 13, 200, 45, 45, 339},
    {"two of diamonds, id 255", 1, 2, 255, 15, 15, 302},
};

class CardPictures : public ::testing::TestWithParam<CardCase> {};

// Follows one card the whole way: suit, face and id into a code, the code into a picture code, and
// that into the resource requested at each scale.
TEST_P(CardPictures, CodeGivesPictureAndResourceAtBothScales)
{
    const CardCase& c = GetParam();
    const CardCode code = MakeCardCode(c.suitBit, c.face, c.cardId);
    // The id has to come back unchanged even from a negative code, so a sign extension in CardIdOf
    // would show here for ids from 128 up.
    EXPECT_EQ(CardIdOf(code), c.cardId);
    EXPECT_EQ(CardPicCode(code), c.picCode);
    ASSERT_TRUE(HasCardPicture(c.picCode));
    for (const float scale : {1.0f, test::kReduced}) {
        // A new client for each scale starts with an empty list of requested numbers and a
        // temporary file number of 0, which the checks on one request and on number 1 rely on.
        TableClient t(scale);
        // The id tables depend on the client's scale, so they are filled after the client is made
        // and before a picture is looked up in them.
        InitResourceTables(t.client);
        ShowCardImage(t.client, 0, 0, c.picCode);
        ASSERT_EQ(t.picked->numbers.size(), 1u);
        EXPECT_EQ(t.picked->numbers[0], scale == 1.0f ? c.fullResource : c.reducedResource);
        EXPECT_FALSE(Form(t.client).cardImage0[0].Picture.isNull());
        EXPECT_EQ(t.client.table.TempGifNumber, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardPictures, ::testing::ValuesIn(kCards),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique; "ace of spades, id 128" becomes
                             // ace_of_spades__id_128, distinct from ace_of_spades.
                             std::string n = info.param.name;
                             // The cast to unsigned char is needed because isalnum is undefined
                             // for negative char values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(CardPictures, JokersAndBackAtTheReducedScale)
{
    TableClient t(test::kReduced);
    InitResourceTables(t.client);
    for (std::int16_t code : {kSmallJokerPic, kBigJokerPic, kCardBackPic}) ShowCardImage(t.client, 1, 0, code);
    // The jokers follow directly on the last reduced card (king of spades, 300 + 39 + 13 = 352),
    // while the back keeps a low number outside that run.
    EXPECT_EQ(t.picked->numbers, (std::vector<int>{353, 354, 18}));
}

TEST(CardPictures, CodesWithoutPictureAreRefused)
{
    // The first nine codes are the gaps in front of the suits, where no face falls; 64 to 128 lie
    // beyond the last suit, and -20 checks that a negative code is refused before it can index a
    // table.
    for (std::int16_t code : {0, 1, 2, 32, 33, 34, 48, 49, 50, 64, 67, 80, 127, 128, -20}) {
        TableClient t;
        InitResourceTables(t.client);
        int restored = 0;
        t.client.table.seams.restoreLobby.replace([&] { ++restored; });
        MainFormModel& f = Form(t.client);
        // Set to Normal first, so that the Minimised state found below can come only from the
        // refusal.
        f.State = WindowState::Normal;
        ShowCardImage(t.client, 0, 0, code);
        // A refusal is more than a missing picture: the lobby is restored once and the table
        // minimised, while no resource is requested, no temporary number is used up and the
        // control stays empty.
        EXPECT_EQ(restored, 1) << code;
        EXPECT_EQ(f.State, WindowState::Minimised) << code;
        EXPECT_TRUE(t.picked->numbers.empty()) << code;
        EXPECT_EQ(t.client.table.TempGifNumber, 0) << code;
        EXPECT_TRUE(f.cardImage0[0].Picture.isNull()) << code;
    }
}

TEST(CardPictures, EveryPictureCodeHasAFilledEntryAtBothScales)
{
    for (const float scale : {1.0f, test::kReduced}) {
        TableClient t(scale);
        InitResourceTables(t.client);
        int withPicture = 0;
        // The range starts below zero and runs past the last suit, so a code wrongly accepted at
        // either end would raise the count.
        for (int code = -5; code < 80; ++code) {
            // This check has to come before the cast to size_t below: a negative code would turn
            // into a huge index.
            if (!HasCardPicture(static_cast<std::int16_t>(code))) continue;
            ++withPicture;
            EXPECT_GT(t.client.table.gif.CardGifIds[static_cast<std::size_t>(code)], 0) << code;
        }
        // 52 cards, two jokers and the card back.
        EXPECT_EQ(withPicture, 55);
        // The gaps hold 0, which is why the check above demands an entry greater than 0.
        for (int empty : {0, 1, 2, 32, 33, 34, 48, 49, 50}) EXPECT_EQ(t.client.table.gif.CardGifIds[static_cast<std::size_t>(empty)], 0);
    }
}

TEST(CardPictures, IdTablesOfButtonsMarksAndFans)
{
    TableClient reduced(test::kReduced);
    InitResourceTables(reduced.client);
    const GifIdTables& r = reduced.client.table.gif;
    // The first two entries are 150 and 151; from index 2 on the reduced table jumps to its own
    // run, 281 + index, so index 2 gives 283 and index 19 gives 300.
    EXPECT_EQ(r.AnNiuGifIds[0], 150);
    EXPECT_EQ(r.AnNiuGifIds[1], 151);
    EXPECT_EQ(r.AnNiuGifIds[2], 283);
    EXPECT_EQ(r.AnNiuGifIds[19], 300);
    // The fourth entry repeats the first, so index 3 is a valid lookup that shows the same mark as
    // index 0.
    EXPECT_EQ(r.OkMarkGifIds, (std::array<std::int16_t, 4>{280, 281, 282, 280}));
    EXPECT_EQ(r.FanGifIds1, r.FanGifIds2);
    EXPECT_EQ(r.FanGifIds2, r.FanGifIds3);
    EXPECT_EQ(r.FanGifIds1[12], 272);
    EXPECT_EQ(r.OperationGifIds[14], 192);
    EXPECT_EQ(r.DialogGifIds[7], 177);
    EXPECT_EQ(r.AvatarGifIds[19], 259);

    TableClient full;
    InitResourceTables(full.client);
    // At full scale the run goes on without a jump, 150 + index: index 2 gives 152 and index 19
    // gives 169.
    EXPECT_EQ(full.client.table.gif.AnNiuGifIds[2], 152);
    EXPECT_EQ(full.client.table.gif.AnNiuGifIds[19], 169);
    // Unlike the buttons, the fans use the same numbers at both scales.
    EXPECT_EQ(full.client.table.gif.FanGifIds1, r.FanGifIds1);
}

TEST(CardPictures, OutOfRangeSeatOrPictureIndexShowsNothing)
{
    TableClient t;
    InitResourceTables(t.client);
    int restored = 0;
    t.client.table.seams.restoreLobby.replace([&] { ++restored; });
    // One index is wrong in each pair and the picture code 62 is valid, so only the range check
    // can stop the call. Seat 4 and index 35 probe the upper limits, -1 the lower ones, and 32767
    // is the largest value the parameter type holds.
    for (auto [seat, index] : {std::pair<int, int>{4, 0}, {-1, 0}, {0, 35}, {1, -1}, {2, 32767}}) {
        ShowCardImage(t.client, static_cast<std::int16_t>(seat), static_cast<std::int16_t>(index), 62);
    }
    EXPECT_TRUE(t.picked->numbers.empty());
    EXPECT_EQ(t.client.table.TempGifNumber, 0);
    // A bad seat or index is ignored quietly, whereas a code without a picture brings the lobby
    // back.
    EXPECT_EQ(restored, 0);
}

TEST(TempGifNumber, CyclesThroughAThousandAndOneNames)
{
    TableClient t;
    Control image;
    std::set<QString> names;
    // The numbers run from 0 to 1000 inclusive, so 1001 loads use each name once and leave the
    // counter at 0 again.
    for (int i = 0; i < 1001; ++i) {
        // The name is taken before the load, because a successful load moves the number on.
        names.insert(TempGifFile(t.client));
        ASSERT_TRUE(LoadGifIntoImage(t.client, image, 280));
    }
    EXPECT_EQ(t.client.table.TempGifNumber, 0);
    EXPECT_EQ(names.size(), 1001u);
    EXPECT_TRUE(names.count(QString::fromStdString(t.client.table.tempGifFolder->path()) + "/1000.gif"));
    // Each load removes its own file, so nothing piles up however often the numbers go round.
    EXPECT_TRUE(QDir(QString::fromStdString(t.client.table.tempGifFolder->path())).isEmpty());
}

// What happens to the files of the picture folder, in order, as "CREATE 0.gif", "MODIFY 0.gif",
// "ACCESS 0.gif", "DELETE 0.gif" (a write shows as MODIFY, a read as ACCESS).
class FolderWatch {
public:
    // Non-blocking mode lets events() stop when the queue is empty instead of waiting for the next
    // event. Only what happens after construction is recorded, so the folder must exist by then.
    explicit FolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_ACCESS | IN_DELETE);
    }
    // Closing the descriptor also drops its watch and any events still queued.
    ~FolderWatch()
    {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Every event so far; the kernel has queued them by the time the call that caused them returns.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        // The buffer is aligned for inotify_event because the records are read in place through a
        // cast pointer.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            // Once the queue is drained the non-blocking read returns -1, which ends the outer
            // loop.
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            // One read can return several records of different lengths, so the position moves by
            // the fixed header plus the name length that the record itself gives.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const char* kind = e->mask & IN_CREATE ? "CREATE" : e->mask & IN_MODIFY ? "MODIFY"
                                 : e->mask & IN_ACCESS ? "ACCESS" : e->mask & IN_DELETE ? "DELETE" : "OTHER";
                // The length counts the padding zeros after the name, so the name is taken as a C
                // string; it is 0 when the event concerns the folder itself.
                out.push_back(std::string(kind) + " " + (e->len ? e->name : ""));
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        // A write or a read may come in several pieces; one line each is enough here.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

private:
    // Negative when inotify could not be started; ok() and the destructor test for that.
    int fd_;
};

// Each picture is written to the temporary file of its number, read back from that file and the
// file deleted, in that order, for the compiled-in pictures and for pictures read elsewhere.
TEST(TempGifNumber, EachPictureIsWrittenToItsFileReadBackAndDeleted)
{
    for (const bool compiledIn : {false, true}) {
        SCOPED_TRACE(compiledIn ? "compiled-in pictures" : "pictures read elsewhere");
        TableClient t;
        if (compiledIn) {
            // Skips only the compiled-in half; the loop still runs the other one.
            if (!QFile::exists(":/gif/280.gif")) continue;  // a build without the artwork
            // Without a reader function the load falls back on the compiled-in resources.
            t.client.table.readResource = nullptr;
        }
        // Called for its effect: asking for a name creates the folder, which has to exist before
        // it can be watched.
        TempGifFile(t.client);
        FolderWatch watch(t.client.table.tempGifFolder->path());
        ASSERT_TRUE(watch.ok());
        Control first, second;
        ASSERT_TRUE(LoadGifIntoImage(t.client, first, 280));
        ASSERT_TRUE(LoadGifIntoImage(t.client, second, 281));
        // The whole list is compared, so an extra file, a read before the write or a delete before
        // the read would fail. The second picture starts only after the first file is gone.
        EXPECT_EQ(watch.events(), (std::vector<std::string>{"CREATE 0.gif", "MODIFY 0.gif", "ACCESS 0.gif", "DELETE 0.gif",
                                                            "CREATE 1.gif", "MODIFY 1.gif", "ACCESS 1.gif", "DELETE 1.gif"}));
        EXPECT_FALSE(first.Picture.isNull());
        EXPECT_FALSE(second.Picture.isNull());
        EXPECT_EQ(t.client.table.TempGifNumber, 2);
        EXPECT_TRUE(QDir(QString::fromStdString(t.client.table.tempGifFolder->path())).isEmpty());
    }
}

// A leftover under the next name (a plain file or a link) is replaced, never read back.
TEST(TempGifNumber, ALeftoverUnderTheNameIsReplacedNotRead)
{
    TableClient t;
    const QString file = TempGifFile(t.client);
    {
        // The inner block closes the file, so the leftover is fully on disk before the load
        // begins.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // These bytes cannot be decoded, so a picture in the control proves that the resource's
        // bytes were read and not the leftover.
        old.write("GIF89a-a-leftover-that-does-not-decode");
    }
    Control image;
    EXPECT_TRUE(LoadGifIntoImage(t.client, image, 280));
    EXPECT_FALSE(image.Picture.isNull());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A picture loaded again, from the same bytes, is the same picture; a control that changes its
// copy changes only its own, and other bytes under the same number make another picture.
TEST(TempGifNumber, APictureLoadedAgainSharesThePixelsOfTheSameBytes)
{
    TableClient t;
    Control first, second, third;
    ASSERT_TRUE(LoadGifIntoImage(t.client, first, 280));
    ASSERT_TRUE(LoadGifIntoImage(t.client, second, 280));
    // Equal cache keys mean shared pixels, not merely equal ones.
    EXPECT_EQ(first.Picture.cacheKey(), second.Picture.cacheKey());
    // Sharing does not skip the temporary file: the second load still uses up a number.
    EXPECT_EQ(t.client.table.TempGifNumber, 2);

    // A separate copy of the pixels, so that the edit below cannot alter what the others are
    // compared with.
    const QImage before = second.Picture.copy();
    first.Picture.edit().setPixel(0, 0, 0xFF123456u);
    EXPECT_EQ(second.Picture, before);
    // Loading once more after the edit shows that the change did not reach the pixels kept for
    // later loads.
    ASSERT_TRUE(LoadGifIntoImage(t.client, third, 280));
    EXPECT_EQ(third.Picture, before);

    // The bytes of picture 281 are served under number 280, so a match made by number alone would
    // wrongly return the earlier picture.
    const QByteArray other = test::StandInGif(281).value();
    t.client.table.readResource = [other](std::int16_t, const QString&) { return std::optional<QByteArray>(other); };
    Control changed;
    ASSERT_TRUE(LoadGifIntoImage(t.client, changed, 280));
    EXPECT_NE(changed.Picture.cacheKey(), third.Picture.cacheKey());
    EXPECT_EQ(changed.Picture, gif::readStillGif(other));
    EXPECT_NE(changed.Picture, third.Picture);
}

TEST(TempGifNumber, FailedExtractionKeepsNumberAndPicture)
{
    TableClient t;
    Control image;
    ASSERT_TRUE(LoadGifIntoImage(t.client, image, 280));
    const qint64 before = image.Picture.cacheKey();
    // From here on the test's reader has no bytes for 281, so this load fails before anything can
    // be decoded.
    t.picked->missing.insert(281);
    EXPECT_FALSE(LoadGifIntoImage(t.client, image, 281));
    EXPECT_FALSE(LoadGifIntoImage(t.client, image, 9999));
    // Only the first of the three loads succeeded, and only a success moves the number on.
    EXPECT_EQ(t.client.table.TempGifNumber, 1);
    EXPECT_EQ(image.Picture.cacheKey(), before);
}

TEST(TempGifNumber, BytesThatDoNotDecodeLeaveTheControlAlone)
{
    TableClient t;
    // The reader itself succeeds here, which places the failure at the decoding step.
    t.client.table.readResource = [](std::int16_t, const QString&) { return std::optional<QByteArray>("GIF89a-not-a-picture"); };
    Control image;
    // A control that does not stretch would take the picture's width, so an unchanged 7 shows that
    // the size was not touched either.
    image.Width = 7;
    EXPECT_FALSE(LoadGifIntoImage(t.client, image, 280));
    EXPECT_TRUE(image.Picture.isNull());
    EXPECT_EQ(image.Width, 7);
    EXPECT_EQ(t.client.table.TempGifNumber, 0);
    EXPECT_TRUE(QDir(QString::fromStdString(t.client.table.tempGifFolder->path())).isEmpty());
}

TEST(TempGifNumber, AControlThatDoesNotStretchTakesThePictureSize)
{
    TableClient t;
    // Stretch is left at its default, so the control takes the 70 x 29 size of picture 280; the
    // stretched one keeps its own 10 x 11.
    Control fixed;
    fixed.Width = 10;
    Control stretched;
    stretched.Stretch = true;
    stretched.Width = 10;
    stretched.Height = 11;
    ASSERT_TRUE(LoadGifIntoImage(t.client, fixed, 280));
    ASSERT_TRUE(LoadGifIntoImage(t.client, stretched, 280));
    EXPECT_EQ(fixed.Width, 70);
    EXPECT_EQ(fixed.Height, 29);
    EXPECT_EQ(stretched.Width, 10);
    EXPECT_EQ(stretched.Height, 11);
}

// The temporary files live in a folder of this process alone, under the runtime folder.
class PrivateFolder : public ::testing::Test {
protected:
    // Points the runtime folder at a temporary directory. Tests create their client after this, so
    // its picture folder lands there.
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied before setenv, which may invalidate the pointer getenv returned.
        if (old) oldRuntime_ = old;
        // Kept apart from the text, so that a variable set to nothing differs from one that was
        // not set.
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
    }
    // Puts the environment back for the tests that follow in the same process, removing the
    // variable if it was not there before.
    void TearDown() override
    {
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    QTemporaryDir runtime_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(PrivateFolder, IsMadeWithMode0700UnderTheRuntimeFolderAndGoesWithTheState)
{
    // Declared outside the block so that the path can still be checked after the client is
    // destroyed.
    std::string folder;
    {
        TableClient t;
        const QString file = TempGifFile(t.client);
        folder = t.client.table.tempGifFolder->path();
        EXPECT_TRUE(file.startsWith(runtime_.path() + "/pexadu-gif-")) << file.toStdString();
        struct stat st {};
        // lstat does not follow links, so a link to a directory would fail the directory check.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
    }
    struct stat gone {};
    // Leaving the block destroyed the client, and the folder went with it.
    EXPECT_NE(lstat(folder.c_str(), &gone), 0);
}

TEST_F(PrivateFolder, RemovedAtTheEndWithMoreLeftoversThanOneListingHoldsAndMadeAnewForTheNextPicture)
{
    TableClient t;
    ASSERT_FALSE(TempGifFile(t.client).isEmpty());
    // The reference is used again after the removal: RemoveTempGifFolder takes away the directory
    // but leaves this object in place.
    TempGifFolder& folder = *t.client.table.tempGifFolder;
    const std::string path = folder.path();
    // Leftovers of failed writes, more than one 4 KiB listing of names holds.
    for (int n = 0; n < 300; ++n) ASSERT_TRUE(folder.writeFile(std::to_string(n) + ".gif", QByteArray("GIF89a")));

    RemoveTempGifFolder(t.client);
    struct stat gone {};
    EXPECT_NE(lstat(path.c_str(), &gone), 0);
    // Once removed, the folder is not recreated by a write; the write just fails. Only the next
    // picture load below makes a new one.
    EXPECT_FALSE(folder.writeFile("1.gif", QByteArray("GIF89a")));
    RemoveTempGifFolder(t.client);  // a second end finds nothing to do

    Control image;
    EXPECT_TRUE(LoadGifIntoImage(t.client, image, 280));
    const std::string fresh = t.client.table.tempGifFolder->path();
    EXPECT_TRUE(QDir(QString::fromStdString(fresh)).exists());
    EXPECT_TRUE(QDir(QString::fromStdString(fresh)).isEmpty());
}

TEST_F(PrivateFolder, APlantedLinkIsNeverFollowed)
{
    TableClient t;
    const QString file = TempGifFile(t.client);
    const QString victim = runtime_.path() + "/victim";
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
    }
    // The link takes the very name the next load will use, so writing through it would overwrite
    // the victim.
    ASSERT_EQ(symlink(victim.toLocal8Bit().constData(), file.toLocal8Bit().constData()), 0);
    Control image;
    EXPECT_TRUE(LoadGifIntoImage(t.client, image, 280));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // exists() follows links and answers for the target, so this asks about the link itself.
    EXPECT_FALSE(QFileInfo(file).isSymLink());
}

TEST_F(PrivateFolder, APathOutsideTheFolderIsRefused)
{
    TableClient t;
    // Has the form of a temporary file name but sits one level above the private folder, so only
    // the folder can be the reason for the refusal.
    const QString outside = runtime_.path() + "/0.gif";
    EXPECT_FALSE(ExtractResourceToFile(t.client, 280, "GIF", outside));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // The same resource into the folder works, which leaves the path as the cause of the failure
    // above; the next call changes only the kind and fails again.
    EXPECT_TRUE(ExtractResourceToFile(t.client, 280, "GIF", TempGifFile(t.client)));
    EXPECT_FALSE(ExtractResourceToFile(t.client, 280, "WAVE", TempGifFile(t.client)));
}

// A deferred picture tells its size without being decoded; its pixels are decoded once, by the
// first of its copies that looks at them, and the copies share them.
TEST(DeferredPicture, IsDecodedOnceWhenFirstLookedAtAndItsCopiesShareThePixels)
{
    int decodes = 0;
    const ControlPicture picture = ControlPicture::deferred(QSize(7, 5), [&decodes] {
        ++decodes;
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(0xFF204060u);
        return image;
    });
    // Copied before any decode, so the shared pixels must reach a copy that existed earlier.
    const ControlPicture copy = picture;
    Control stretched, ownSize;
    stretched.Stretch = true;
    stretched.Width = 40;
    ownSize.setPicture(copy);
    stretched.setPicture(picture);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 7);
    EXPECT_EQ(picture.height(), 5);
    EXPECT_EQ(ownSize.Width, 7.0f);
    EXPECT_EQ(ownSize.Height, 5.0f);
    EXPECT_EQ(stretched.Width, 40.0f);
    // Asking for sizes and handing the picture to two controls, one of which takes its size from
    // it, has not decoded anything.
    EXPECT_EQ(decodes, 0);
    // The last pixel of the 7 x 5 image, and the first look at the pixels; it goes through the
    // copy, not the original.
    EXPECT_EQ(copy.image().pixel(6, 4), 0xFF204060u);
    EXPECT_EQ(decodes, 1);
    // Asking for a cache key needs the pixels, yet the counter stays at 1 because the other copies
    // find them already decoded.
    EXPECT_EQ(picture.cacheKey(), copy.cacheKey());
    EXPECT_EQ(ownSize.Picture.cacheKey(), copy.cacheKey());
    EXPECT_EQ(decodes, 1);
    EXPECT_FALSE(copy.pending());
}

// A deferred picture of one colour that counts its decodes.
ControlPicture CountedPicture(int& decodes, QRgb colour)
{
    // The counter is captured by reference and must outlive the picture; the colour is captured by
    // value.
    return ControlPicture::deferred(QSize(6, 4), [&decodes, colour] {
        ++decodes;
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    });
}

// Following what changed on the table tells deferred pictures apart by their keys and decodes
// none of them; a picture is decoded when it is painted, and that is no change of the table.
TEST(DeferredPicture, FollowingTheTableDecodesNothingAndPaintingDecodesWhatItPaints)
{
    int tableDecodes = 0, redDecodes = 0, blueDecodes = 0;
    Surface surface;
    surface.Width = 20;
    surface.Height = 10;
    surface.Picture = ControlPicture::deferred(QSize(20, 10), [&tableDecodes] {
        ++tableDecodes;
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(0xFF006030u);
        return image;
    });
    Control card;
    card.setPicture(CountedPicture(redDecodes, 0xFFFF0000u));
    card.Left = 2;
    card.Top = 3;
    surface.add(card);

    SurfaceChanges changes;
    // Takes the present state as the starting point, so the next collect has nothing to report.
    changes.accept(surface);
    EXPECT_TRUE(changes.collect(surface).isEmpty());
    // An undecoded copy, kept to be put back later and to compare keys with.
    const ControlPicture red = card.Picture;
    card.setPicture(CountedPicture(blueDecodes, 0xFF0000FFu));
    EXPECT_EQ(changes.collect(surface), QRegion(2, 3, 6, 4));
    card.setPicture(red);
    // Each collect also moves the starting point on: were this still compared with the first
    // state, putting red back would look like no change.
    EXPECT_EQ(changes.collect(surface), QRegion(2, 3, 6, 4));
    EXPECT_EQ(tableDecodes + redDecodes + blueDecodes, 0);

    // Qt needs an application object before a widget can be made.
    test::EnsureApplication();
    QImage shown(20, 10, QImage::Format_RGB32);
    shown.fill(0u);
    TableSurface widget(surface, nullptr);
    {
        // The painter ends with this block, before the image is read.
        QPainter painter(&shown);
        widget.paintArea(painter, QRect(0, 0, 20, 10));
    }
    EXPECT_EQ(tableDecodes, 1);
    EXPECT_EQ(redDecodes, 1);
    // Blue was replaced before anything was painted, so it is never decoded.
    EXPECT_EQ(blueDecodes, 0);
    EXPECT_EQ(shown.pixel(0, 0), 0xFF006030u);
    EXPECT_EQ(shown.pixel(2, 3), 0xFFFF0000u);
    // The card covers x from 2 to 7 and y from 3 to 6, so (7, 6) is its last pixel and (8, 6) is
    // table again.
    EXPECT_EQ(shown.pixel(7, 6), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(8, 6), 0xFF006030u);
    // Decoded, the picture keeps its key: nothing to repaint, and its copy taken before the
    // decode is still the same picture.
    EXPECT_TRUE(changes.collect(surface).isEmpty());
    EXPECT_EQ(red.key(), card.Picture.key());
    // A copy stays pending until it is looked at itself, even though the shared pixels are already
    // decoded; the next look finds them without a second decode.
    EXPECT_TRUE(red.pending());
    EXPECT_EQ(red.image().pixel(5, 3), 0xFFFF0000u);
    EXPECT_EQ(redDecodes, 1);
    // Pixels painted in place are a change.
    card.Picture.edit().setPixel(0, 0, 0xFFFFFFFFu);
    // One changed pixel reports the card's whole rectangle, because changes are found by key and
    // not by comparing pixels.
    EXPECT_EQ(changes.collect(surface), QRegion(2, 3, 6, 4));
    EXPECT_NE(red.key(), card.Picture.key());
}

// A compiled-in picture loaded twice into controls is one picture before it is decoded: the
// same key (told without decoding), and one decode for both.
TEST(DeferredPicture, ACompiledInPictureLoadedTwiceIsOnePictureBeforeItIsDecoded)
{
    if (!QFile::exists(":/gif/280.gif")) GTEST_SKIP() << "a build without the artwork";
    TableClient t;
    t.client.table.readResource = nullptr;
    Control first, second, other;
    ASSERT_TRUE(LoadGifIntoImage(t.client, first, 280));
    ASSERT_TRUE(LoadGifIntoImage(t.client, second, 280));
    ASSERT_TRUE(LoadGifIntoImage(t.client, other, 150));
    EXPECT_TRUE(first.Picture.pending());
    EXPECT_TRUE(second.Picture.pending());
    EXPECT_EQ(first.Picture.key(), second.Picture.key());
    EXPECT_NE(first.Picture.key(), other.Picture.key());
    EXPECT_EQ(t.client.table.TempGifNumber, 3);
    EXPECT_TRUE(first.Picture.pending() && second.Picture.pending() && other.Picture.pending());
    const qint64 key = first.Picture.key();
    const QImage& decoded = first.Picture.image();
    // The same address means one buffer for both controls, which rules out two equal decodes.
    EXPECT_EQ(second.Picture.image().constBits(), decoded.constBits());
    EXPECT_EQ(first.Picture.key(), key);
    EXPECT_EQ(second.Picture.key(), key);
}

// The compiled-in card pictures wait until something looks at them; then they are what their
// bytes decode to. A picture read from elsewhere is decoded at once.
TEST(DeferredPicture, CompiledInPicturesAreDecodedWhenFirstLookedAt)
{
    if (!QFile::exists(":/gif/280.gif")) GTEST_SKIP() << "a build without the artwork";
    QFile file(":/gif/280.gif");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage expected = gif::readStillGif(file.readAll());
    ASSERT_FALSE(expected.isNull());
    TableClient t;
    Control elsewhere;
    // Loaded while the test's reader is still in place, so this one is already decoded when the
    // load returns.
    ASSERT_TRUE(LoadGifIntoImage(t.client, elsewhere, 280));
    EXPECT_FALSE(elsewhere.Picture.pending());
    t.client.table.readResource = nullptr;
    Control image;
    ASSERT_TRUE(LoadGifIntoImage(t.client, image, 280));
    EXPECT_TRUE(image.Picture.pending());
    EXPECT_EQ(image.Picture.size(), expected.size());
    EXPECT_EQ(image.Width, static_cast<float>(expected.width()));
    // The comparison is the first look at the pixels, so the pending, size and width checks have
    // to come before it.
    EXPECT_TRUE(image.Picture == expected);
    EXPECT_FALSE(image.Picture.pending());
}

// The size a deferred picture takes from its header is the size of the picture decoded, for
// every compiled-in picture.
TEST(DeferredPicture, EveryCompiledInPictureHasTheSizeItsHeaderGives)
{
    int pictures = 0;
    for (const QString& folder : {QStringLiteral(":/gif"), QStringLiteral(":/pictures")}) {
        for (const QString& name : QDir(folder).entryList({"*.gif"}, QDir::Files)) {
            const QString path = folder + "/" + name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = file.readAll();
            const QSize header = GifCanvasSize(bytes.constData(), bytes.size());
            const QImage decoded = gif::readStillGifFile(path);
            ASSERT_FALSE(decoded.isNull()) << path.toStdString();
            EXPECT_EQ(header, decoded.size()) << path.toStdString();
            // Built from the path alone; its size has to agree with the full decode although it is
            // still pending.
            const ControlPicture deferred = DeferredPicture(path);
            EXPECT_TRUE(deferred.pending()) << path.toStdString();
            EXPECT_EQ(deferred.size(), decoded.size()) << path.toStdString();
            ++pictures;
        }
    }
    // With no pictures the loops check nothing, so the test reports a skip instead of a pass.
    if (pictures == 0) GTEST_SKIP() << "a build without the artwork";
}

TEST(DeferredPicture, TheHeaderSizeOfBytesThatAreNoGifIsEmpty)
{
    // Width and height follow the six signature bytes, low byte first: 0x2c, 0x01 is 44 + 256 =
    // 300. The lengths are given explicitly because the zeros would otherwise end the text; the
    // cut-short case lacks the second height byte.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"GIF89a, 300 x 2", QByteArray("GIF89a\x2c\x01\x02\x00\x00\x00\x00", 13), QSize(300, 2)},
        {"GIF87a, 1 x 256", QByteArray("GIF87a\x01\x00\x00\x01\x00", 11), QSize(1, 256)},
        {"cut short", QByteArray("GIF89a\x2c\x01\x02", 9), QSize()},
        {"another signature", QByteArray("GIF88a\x2c\x01\x02\x00\x00", 11), QSize()},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00", 11), QSize()},
    };
    for (const auto& c : cases) EXPECT_EQ(GifCanvasSize(c.bytes.constData(), c.bytes.size()), c.size) << c.name;
}

}  // namespace
}  // namespace pexadu
