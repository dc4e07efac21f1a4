// The plug-in loader against the real test plug-in: what it refuses (files and folders others
// could change, a foreign owner, a link, another interface version), what it loads, and that it
// tries once per process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/DlItemPluginLoader.h"

namespace pexadu {
namespace {

namespace fs = std::filesystem;

// Each test builds a program folder under the temp directory with a built plug-in copied in, then
// hands that folder to DlItemPluginLoader and checks what comes back. Tests of refusals spoil one
// thing about the folder or its library first and expect no library and a reason in text. Tests of
// behaviour write a rule script, name it in an environment variable and call the created plug-in
// through its wrapper. That variable belongs to the whole process, so it has to be set before the
// plug-in is made and cleared afterwards, or a later test would run under the wrong rules.
const fs::path kPlugin = fs::path(PEXADU_BUILD_DIR) / "tools/testplugin/testplugin/Tessavo.so";
const fs::path kWrongVersion = fs::path(PEXADU_BUILD_DIR) / "tools/testplugin/testplugin_wrongversion/Tessavo.so";
// Passed to chown as both owner and group. The cases that use it run only as root, so it differs
// from the user running the test.
constexpr uid_t kNobody = 65534;

// A program folder of its own with the plug-in copied where the client looks for it.
struct ProgramFolder {
    fs::path dir;
    fs::path folder;
    fs::path file;
    explicit ProgramFolder(const fs::path& library = kPlugin)
    {
        std::random_device rd;
        // The random part keeps test runs that overlap out of each other's folders.
        dir = fs::temp_directory_path() / ("pexadu-loader-" + std::to_string(rd()));
        folder = dir / "plugin/tools";
        // The folder made above must be the parent of this path, since copy_file creates no
        // directories.
        file = dir / kItemPluginRelativePath;
        fs::create_directories(folder);
        // create_directories obeys the umask, and with 002 it would leave 0775, which the loader
        // refuses. Setting 0755 on each level makes the folder acceptable on every machine, so a
        // case fails only for what it spoils.
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(dir / "plugin", fs::perms(0755));
        fs::permissions(folder, fs::perms(0755));
        // A copy lets a test change its mode, owner or content without touching the build output
        // that the other tests load.
        fs::copy_file(library, file);
        fs::permissions(file, fs::perms(0755));
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        // The overload with an error code does not report failure by throwing, which from a
        // destructor would end the process. Links are removed as links and not followed.
        fs::remove_all(dir, ignored);
    }
};

// The plug-in made with a script of the test plug-in's rules, which it reads when it is made.
struct ScriptedPlugin {
    std::shared_ptr<ItemPluginLibrary> library;
    std::unique_ptr<ItemPlugin> plugin;  // destroyed before its library
};

// Names a script of those rules to the test plug-in; false when it cannot.
bool Script(const ProgramFolder& p, const std::string& rules)
{
    const fs::path script = p.dir / "plugin.script";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before a plug-in can read it.
    std::ofstream(script) << rules;
    return setenv("PEXADU_TESTPLUGIN_SCRIPT", script.c_str(), 1) == 0;
}

// Loads and creates while the variable is set, then clears it. On failure it records the failure
// and returns with a null plugin, so callers must assert made.plugin before using it. ASSERT
// macros cannot be used here because they need a function returning void.
ScriptedPlugin MakeScripted(const ProgramFolder& p, const std::string& rules)
{
    ScriptedPlugin made;
    if (!Script(p, rules)) {
        ADD_FAILURE() << "setenv";
        return made;
    }
    // The static LoadFrom is used because load() does not try again after its first attempt, while
    // each test needs a library of its own.
    ItemPluginLoad load = DlItemPluginLoader::LoadFrom(p.dir);
    made.library = load.library;
    if (made.library) made.plugin = made.library->create();
    unsetenv("PEXADU_TESTPLUGIN_SCRIPT");
    EXPECT_TRUE(made.library) << load.refusal;
    return made;
}

TEST(ItemLoader, LoadsAPrivateCopyAndItsCallsWork)
{
    ASSERT_TRUE(fs::exists(kPlugin)) << kPlugin;
    ProgramFolder p;
    DlItemPluginLoader loader;
    ItemPluginLoad load = loader.load(p.dir);
    ASSERT_TRUE(load.library) << load.refusal;
    // Declared after load, so it is destroyed first, while load still holds the library its code
    // lives in.
    std::unique_ptr<ItemPlugin> plugin = load.library->create();
    ASSERT_TRUE(plugin);
    ItemPluginStart start;
    start.account = "me";
    bool started = false;
    // The return value says whether the call itself worked; started carries the plug-in's answer.
    // Both are checked because one can be true without the other.
    EXPECT_TRUE(plugin->Initdll(start, started));
    EXPECT_TRUE(started);
    // Starting at -1 shows that the 0 expected below was written by the call and not left over.
    std::int16_t count = -1;
    EXPECT_TRUE(plugin->CheckSendBuff(count));
    EXPECT_EQ(count, 0);
    ItemPluginScore score;
    std::int16_t ready = 0;
    EXPECT_TRUE(plugin->GetScoreInfo(score, ready));
    EXPECT_TRUE(plugin->InitExit(1));
}

TEST(ItemLoader, GetSendBuffPassesTheLastTextAndGeometryInAndARequestThatKeepsThemHandsThemBack)
{
    ProgramFolder p;
    ScriptedPlugin made = MakeScripted(p, "once Initdll click 2\nonce Initdll keep 3\n");
    ASSERT_TRUE(made.plugin);
    ItemPlugin* plugin = made.plugin.get();
    bool started = false;
    ASSERT_TRUE(plugin->Initdll(ItemPluginStart{}, started));

    ItemPluginRequest r;
    ASSERT_TRUE(plugin->GetSendBuff(r));
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.text, "2");
    // The text "2" from the first call stays in r and goes in again. Only kind is overwritten, so
    // finding 3 afterwards proves the call set it, while text and geometry must return as they
    // went in.
    r.kind = -1;
    r.geometry = {7, 8, 9, 10};
    ASSERT_TRUE(plugin->GetSendBuff(r));
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.text, "2");
    EXPECT_EQ(r.geometry, (std::vector<std::int32_t>{7, 8, 9, 10}));
}

// A plug-in that lets a C++ exception out of a call breaks the C interface. Whatever it throws,
// the call has failed, as a failing status says, and the client goes on: nothing it throws gets
// past the loader, not even out of the entry point, the object's making or its destruction.
TEST(ItemLoader, ACallThatThrowsAnythingHasFailedAndNothingGetsPast)
{
    // The loader's own calls, each of a library and a script of its own: an entry point that
    // throws loads nothing, a create that throws makes nothing.
    const std::pair<const char*, std::function<bool(const ProgramFolder&)>> making[] = {
        {"entry", [](const ProgramFolder& p) { return bool(DlItemPluginLoader::LoadFrom(p.dir).library); }},
        {"create",
         [](const ProgramFolder& p) {
             // The local library outlives the temporary object that create() returns, which is
             // destroyed at the end of the return statement.
             const std::shared_ptr<ItemPluginLibrary> library = DlItemPluginLoader::LoadFrom(p.dir).library;
             return library && library->create();
         }},
    };
    // Each entry supplies its own arguments and returns only the call's success, so one loop can
    // drive methods with different signatures.
    const std::pair<const char*, std::function<bool(ItemPlugin&)>> calls[] = {
        {"Initdll", [](ItemPlugin& p) { bool b = false; return p.Initdll(ItemPluginStart{}, b); }},
        {"GetBaoInfo", [](ItemPlugin& p) { ItemPluginBoxes boxes; bool b = false; return p.GetBaoInfo(boxes, b); }},
        {"CheckSendBuff", [](ItemPlugin& p) { std::int16_t n = 0; return p.CheckSendBuff(n); }},
        {"GetSendBuff", [](ItemPlugin& p) { ItemPluginRequest r; return p.GetSendBuff(r); }},
        {"Rec_MSG", [](ItemPlugin& p) { return p.Rec_MSG(ItemPluginFrame{}); }},
        {"SetUserinfo", [](ItemPlugin& p) { bool b = false; return p.SetUserinfo(ItemPluginUser{}, b); }},
        {"ClearUser", [](ItemPlugin& p) { return p.ClearUser(1); }},
        {"InitShowEnd", [](ItemPlugin& p) { return p.InitShowEnd(); }},
        {"GetScoreInfo", [](ItemPlugin& p) { ItemPluginScore s; std::int16_t r = 0; return p.GetScoreInfo(s, r); }},
        {"InitShowNext", [](ItemPlugin& p) { return p.InitShowNext(true); }},
        {"rec_state", [](ItemPlugin& p) { return p.rec_state(3, true); }},
        {"SetKeyDown", [](ItemPlugin& p) { return p.SetKeyDown(112); }},
        {"setbankstate", [](ItemPlugin& p) { return p.setbankstate(0); }},
        {"ShowVarloVideo", [](ItemPlugin& p) { bool b = false; return p.ShowVarloVideo(0, true, 0, b); }},
        {"FixBuffPos", [](ItemPlugin& p) { return p.FixBuffPos(); }},
        {"UpdataMyProp", [](ItemPlugin& p) { return p.UpdataMyProp(false); }},
        {"ShowGif", [](ItemPlugin& p) { return p.ShowGif(1, true); }},
        {"InitExit", [](ItemPlugin& p) { return p.InitExit(0); }},
    };
    // An int does not derive from std::exception, so a handler for that class alone would let it
    // through.
    for (const char* what : {"int", "exception"}) {
        SCOPED_TRACE(what);
        for (const auto& [name, call] : making) {
            ProgramFolder p;
            // The script must be in place before the call, because the entry point already runs
            // during loading. The first pass writes "throw entry int".
            ASSERT_TRUE(Script(p, "throw " + std::string(name) + ' ' + what + '\n'));
            // Starting at true means that a call which lets an exception out also fails the check
            // for false below.
            bool done = true;
            EXPECT_NO_THROW(done = call(p)) << name;
            EXPECT_FALSE(done) << name;
            unsetenv("PEXADU_TESTPLUGIN_SCRIPT");
        }
        ProgramFolder p;
        std::string rules;
        // One rule for each call goes into a single script, so the same object must survive every
        // earlier throw and still answer the next call with a failure.
        for (const auto& [name, call] : calls) rules += "throw " + std::string(name) + ' ' + what + '\n';
        rules += "throw destroy " + std::string(what) + '\n';
        ScriptedPlugin made = MakeScripted(p, rules);
        ASSERT_TRUE(made.plugin);
        // A reference, so the reset at the end destroys the object in made while made.library
        // still keeps its code loaded.
        std::unique_ptr<ItemPlugin>& plugin = made.plugin;
        for (const auto& [name, call] : calls) {
            bool done = true;
            EXPECT_NO_THROW(done = call(*plugin)) << name;
            EXPECT_FALSE(done) << name;
        }
        EXPECT_NO_THROW(plugin.reset());
    }
}

// One way to make an otherwise acceptable program folder unacceptable. spoil runs after the copy
// and before the load; an ASSERT failing inside it leaves only the lambda, and the test body goes
// on.
struct RefusalCase {
    const char* name;
    std::function<void(ProgramFolder&)> spoil;
    // Expected value of load.noFile: true where the file or its folder is missing, false where
    // something is there but is refused.
    bool noFile = false;
    bool needsRoot = false;
    // Points at the path of the library to copy, which is read only when the test runs.
    const fs::path* library = &kPlugin;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, LoadNothing)
{
    const RefusalCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "changing an owner needs root";
    ProgramFolder p(*c.library);
    c.spoil(p);
    ItemPluginLoad load = DlItemPluginLoader::LoadFrom(p.dir);
    EXPECT_FALSE(load.library) << c.name;
    EXPECT_EQ(load.noFile, c.noFile) << c.name;
    // A reason is required even when the file is simply missing.
    EXPECT_FALSE(load.refusal.empty()) << c.name;
}

// Modes start from 0755: 0775 adds the group's write bit 020, and 0757 adds 002 for others. The
// trailing values are noFile, needsRoot and library, in that order. Tests are named by index, such
// as Case0, because the descriptions contain spaces, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Items, Refusals,
    ::testing::Values(
        RefusalCase{"a group-writable file", [](ProgramFolder& p) { fs::permissions(p.file, fs::perms(0775)); }},
        RefusalCase{"a file others may write", [](ProgramFolder& p) { fs::permissions(p.file, fs::perms(0757)); }},
        RefusalCase{"a group-writable folder", [](ProgramFolder& p) { fs::permissions(p.folder, fs::perms(0775)); }},
        RefusalCase{"a file of another user",
                    [](ProgramFolder& p) { ASSERT_EQ(chown(p.file.c_str(), kNobody, kNobody), 0); }, false, true},
        RefusalCase{"a folder of another user",
                    [](ProgramFolder& p) { ASSERT_EQ(chown(p.folder.c_str(), kNobody, kNobody), 0); }, false, true},
        RefusalCase{"a link to the library",
                    [](ProgramFolder& p) {
                        // The real library stays beside the link with its mode and owner
                        // unchanged, so the link is the only thing to refuse.
                        fs::rename(p.file, p.folder / "real.so");
                        fs::create_symlink(p.folder / "real.so", p.file);
                    }},
        RefusalCase{"another interface version", [](ProgramFolder&) {}, false, false, &kWrongVersion},
        RefusalCase{"no file", [](ProgramFolder& p) { fs::remove(p.file); }, true},
        RefusalCase{"no folder", [](ProgramFolder& p) { fs::remove_all(p.dir / "plugin"); }, true},
        RefusalCase{"a plug-in folder others may write",
                    [](ProgramFolder& p) { fs::permissions(p.dir / "plugin", fs::perms(0777)); }},
        RefusalCase{"a program folder others may write", [](ProgramFolder& p) { fs::permissions(p.dir, fs::perms(0757)); }},
        RefusalCase{"a group-writable program folder", [](ProgramFolder& p) { fs::permissions(p.dir, fs::perms(0775)); }},
        RefusalCase{"a plug-in folder of another user",
                    [](ProgramFolder& p) { ASSERT_EQ(chown((p.dir / "plugin").c_str(), kNobody, kNobody), 0); }, false,
                    true},
        RefusalCase{"a hard link to a library elsewhere",
                    [](ProgramFolder& p) { fs::create_hard_link(p.file, p.dir / "elsewhere.so"); }},
        RefusalCase{"the plug-in folder a link to a folder elsewhere",
                    [](ProgramFolder& p) {
                        // The full path still resolves to the same file through the link, so
                        // checking the file alone would not notice the change.
                        fs::rename(p.dir / "plugin", p.dir / "elsewhere");
                        fs::create_directory_symlink(p.dir / "elsewhere", p.dir / "plugin");
                    }},
        RefusalCase{"the tools folder a link",
                    [](ProgramFolder& p) {
                        fs::rename(p.folder, p.dir / "elsewhere");
                        fs::create_directory_symlink(p.dir / "elsewhere", p.folder);
                    }},
        RefusalCase{"a FIFO in the file's place (and no wait for a writer)",
                    [](ProgramFolder& p) {
                        // mkfifo fails if the name exists. Opening a FIFO to read normally blocks
                        // until a writer opens it, so a loader that waited would hang here.
                        fs::remove(p.file);
                        ASSERT_EQ(mkfifo(p.file.c_str(), 0644), 0);
                    }},
        RefusalCase{"not a shared library",
                    [](ProgramFolder& p) {
                        fs::remove(p.file);
                        fs::copy_file("/etc/hostname", p.file);
                        // Keeps write access with the owner alone, so the content is what has to
                        // cause the refusal.
                        fs::permissions(p.file, fs::perms(0644));
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return "Case" + std::to_string(info.index); });

// The table above only requires some reason for this library; here the text must mention the
// version, which ties the refusal to that check.
TEST(ItemLoader, ALibraryOfAnotherInterfaceVersionIsRefused)
{
    ASSERT_TRUE(fs::exists(kWrongVersion)) << kWrongVersion;
    ProgramFolder p(kWrongVersion);
    ItemPluginLoad load = DlItemPluginLoader::LoadFrom(p.dir);
    EXPECT_FALSE(load.library);
    EXPECT_NE(load.refusal.find("version"), std::string::npos) << load.refusal;
}

TEST(ItemLoader, TriesOncePerProcessAndNeverFromARelativeFolder)
{
    ProgramFolder p;
    fs::permissions(p.file, fs::perms(0775));
    DlItemPluginLoader loader;
    EXPECT_FALSE(loader.load(p.dir).library);
    // The file is now acceptable again, so a fresh attempt would load it. The second refusal shows
    // that the first result stands.
    fs::permissions(p.file, fs::perms(0755));
    EXPECT_FALSE(loader.load(p.dir).library);

    DlItemPluginLoader relative;
    EXPECT_FALSE(relative.load(fs::path("some/folder")).library);
}

}  // namespace
}  // namespace pexadu
