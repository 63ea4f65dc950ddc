#include <gtest/gtest.h>

#include "data/FolderManager.h"
#include "data/FolderManagerTestSupport.h"
#include "platform/FileShell.h"
#include "platform/Platform.h"

namespace {

using namespace foldertest;

class FolderManagerTest : public FolderManagerTestBase {
  protected:
    std::vector<std::wstring> containerToggles() {
        std::vector<std::wstring> names;
        for (const SentMessage& m : sentSnapshot()) {
            if (m.name.find(L"SignOut") != std::wstring::npos ||
                m.name.find(L"Quit") != std::wstring::npos) {
                EXPECT_EQ(m.targetId, L"K4Container_BL");
                EXPECT_EQ(m.payload, L"<container/>");
                EXPECT_TRUE(m.async);
                names.push_back(m.name);
            }
        }
        return names;
    }
    const std::vector<std::wstring> kToggles = {L"DisableSignOut", L"DisableQuit", L"EnableSignOut",
                                                L"EnableQuit"};
};

TEST_F(FolderManagerTest, FoldersThatExistAreMovedFirst) {
    addCloud(L"a", L"A", profile / "old" / "Tessaly Files (A)");
    addCloud(L"b", L"B", profile / "old" / "Tessaly Files (B)");
    addCloud(L"c", L"C", profile / "old" / "Tessaly Files (C)", false);
    addCloud(L"d", L"D", profile / "Tessaly Files (D)");
    FolderManager::MoveList moves;
    ASSERT_TRUE(folders.collectFoldersToMove({L"a", L"b", L"c", L"d", L"unknown"}, moves));
    EXPECT_EQ(moves, (FolderManager::MoveList{
                         {L"b", wide(profile)}, {L"a", wide(profile)}, {L"c", wide(profile)}}));
}

TEST_F(FolderManagerTest, PublicCloudFollowsItsCustomLocation) {
    addCloud(kPublic, L"Tessaly", profile / "Tessaly Files");
    writeFile(profile / "Tessaly Files" / "a.txt");
    FolderManager::MoveList moves;
    EXPECT_FALSE(folders.collectFoldersToMove({kPublic}, moves));

    const fs::path work = home.root / "Work";
    fs::create_directories(work);
    ASSERT_TRUE(manager.addCustomFolderLocation(kPublic, wide(work)));
    ASSERT_TRUE(folders.collectFoldersToMove({kPublic}, moves));
    EXPECT_EQ(moves, (FolderManager::MoveList{{kPublic, wide(work)}}));
    ASSERT_TRUE(folders.moveSyncFolders(moves, false));
    EXPECT_EQ(folderOf(kPublic), wide(work / "Tessaly Files"));
    EXPECT_TRUE(fs::exists(work / "Tessaly Files" / "a.txt"));
    EXPECT_EQ(customOf(kPublic), wide(work));
    EXPECT_EQ(panel.cachedPaths[kPublic], wide(work / "Tessaly Files"));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.destroy").size(), 1u);
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 1u);
    EXPECT_EQ(containerToggles(), kToggles);
}

TEST_F(FolderManagerTest, NewLocationIsRecordedForEveryCloud) {
    const fs::path work = home.root / "Work";
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    addCloud(L"b", L"B", work / "Tessaly Files (B)");
    FolderManager::MoveList moves = {{L"a", wide(work)}, {L"b", wide(work)}};
    ASSERT_TRUE(folders.moveSyncFolders(moves, true));
    // b's folder is there already: dropped from the list, still recorded.
    EXPECT_EQ(moves, (FolderManager::MoveList{{L"a", wide(work)}}));
    EXPECT_EQ(customOf(L"a"), wide(work));
    EXPECT_EQ(customOf(L"b"), wide(work));
    EXPECT_TRUE(fs::is_directory(work / "Tessaly Files (A)"));
    EXPECT_TRUE(datatest::hasLog(
        kLogInfo, L"TQF folder for cloudID: b already existing at path: " + wide(work) + L" "));

    // Back to the profile folder: the custom locations go.
    moves = {{L"a", wide(profile)}, {L"b", wide(profile)}};
    ASSERT_TRUE(folders.moveSyncFolders(moves, true));
    EXPECT_EQ(customOf(L"a"), L"");
    EXPECT_EQ(customOf(L"b"), L"");
    EXPECT_EQ(folderOf(L"b"), wide(profile / "Tessaly Files (B)"));
}

TEST_F(FolderManagerTest, FailureToRecordTheNewLocationEndsTheMove) {
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    FolderManager::MoveList moves = {{L"a", L""}};
    EXPECT_FALSE(folders.moveSyncFolders(moves, true));
    EXPECT_EQ(folders.getFailedMoveCloudIds(), std::set<std::wstring>{L"a"});
    EXPECT_EQ(containerToggles(), kToggles);
    EXPECT_EQ(folderOf(L"a"), wide(profile / "Tessaly Files (A)"));
}

struct MoveCase {
    const char* label;
    // How the destination of cloud "a" is prepared.
    enum Destination { kFree, kUnknownFolder, kKnownUserStuck } destination;
    bool sourceExists;
    bool earlierFailure;  // a move before it fails
    bool expectDone;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class FolderMoveTableTest : public FolderManagerTest,
                            public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FolderMoveTableTest, MoveOutcome) {
    const MoveCase& c = GetParam();
    const fs::path work = home.root / "Work";
    fs::create_directories(work);
    FolderManager::MoveList moves;
    if (c.earlierFailure) {
        addCloud(L"z", L"Z", profile / "Tessaly Files (Z)");
        // Z's destination belongs to another user and cannot be renamed.
        const UserProfile me = manager.getCurrentUser();
        manager.setCurrentUser({L"b@example.com", L"u2", L"type1"});
        ASSERT_TRUE(manager.addNewRecordInUsersTable());
        ASSERT_TRUE(manager.addNewRecordInFolderTable(L"z2", L"Z", wide(work / "Tessaly Files (Z)"),
                                                      L"off"));
        manager.setCurrentUser(me);
        fs::create_directories(work / "Tessaly Files (Z)");
        seams.injectFileFault(platform::FileOperation::kRename, wide(work / "Tessaly Files (Z)"),
                              platform::kErrorSharingViolation, 10);
        moves.emplace_back(L"z", wide(work));
    }
    addCloud(L"a", L"A", profile / "Tessaly Files (A)", c.sourceExists);
    if (c.sourceExists) writeFile(profile / "Tessaly Files (A)" / "a.txt");
    const fs::path destination = work / "Tessaly Files (A)";
    if (c.destination == MoveCase::kUnknownFolder) {
        writeFile(destination / "stranger.txt");
    } else if (c.destination == MoveCase::kKnownUserStuck) {
        const UserProfile me = manager.getCurrentUser();
        manager.setCurrentUser({L"c@example.com", L"u3", L"type1"});
        ASSERT_TRUE(manager.addNewRecordInUsersTable());
        ASSERT_TRUE(manager.addNewRecordInFolderTable(L"a3", L"A", wide(destination), L"off"));
        manager.setCurrentUser(me);
        fs::create_directories(destination);
        seams.injectFileFault(platform::FileOperation::kRename, wide(destination),
                              platform::kErrorSharingViolation, 10);
    }
    addCloud(L"m", L"M", profile / "Tessaly Files (M)");
    moves.emplace_back(L"a", wide(work));
    moves.emplace_back(L"m", wide(work));

    const bool result = folders.moveSyncFolders(moves, false);
    EXPECT_EQ(result, c.expectDone && !c.earlierFailure);
    std::set<std::wstring> failed = folders.getFailedMoveCloudIds();
    EXPECT_EQ(failed.count(L"a"), c.expectDone ? 0u : 1u);
    EXPECT_EQ(folderOf(L"a"),
              c.expectDone ? wide(destination) : wide(profile / "Tessaly Files (A)"));
    if (c.expectDone && c.sourceExists) {
        EXPECT_TRUE(fs::exists(destination / "a.txt"));
    }
    if (c.destination == MoveCase::kUnknownFolder) {
        EXPECT_TRUE(fs::exists(work / "Tessaly Files (A) (archived) (1)" / "stranger.txt"));
    }
    // The later move is made whatever happened before it.
    EXPECT_EQ(folderOf(L"m"), wide(work / "Tessaly Files (M)"));
    EXPECT_EQ(containerToggles(), kToggles);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FolderMoveTableTest,
    ::testing::Values(
        MoveCase{"freeDestination", MoveCase::kFree, true, false, true},
        MoveCase{"unknownFolderAtDestination", MoveCase::kUnknownFolder, true, false, true},
        MoveCase{"knownUserFolderThatStays", MoveCase::kKnownUserStuck, true, false, false},
        MoveCase{"missingSource", MoveCase::kFree, false, false, true},
        MoveCase{"missingSourceAfterAFailure", MoveCase::kFree, false, true, false},
        MoveCase{"freeDestinationAfterAFailure", MoveCase::kFree, true, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FolderManagerTest, OldFolderLeftBehindShowsTheCleanUpDialog) {
    const fs::path work = home.root / "Work";
    const fs::path old = profile / "Tessaly Files (A)";
    addCloud(L"a", L"A", old);
    writeFile(old / "stuck.txt");
    seams.injectFileFault(platform::FileOperation::kRename, wide(old),
                          platform::kErrorNotSameDevice);
    seams.injectFileFault(platform::FileOperation::kDelete, wide(old / "stuck.txt"),
                          platform::kErrorAccessDenied, 10);
    FolderManager::MoveList moves = {{L"a", wide(work)}};
    ASSERT_TRUE(folders.moveSyncFolders(moves, false));
    EXPECT_EQ(panel.cleanUpDialogs, std::vector<std::wstring>{wide(old)});
    EXPECT_EQ(folderOf(L"a"), wide(work / "Tessaly Files (A)"));
    EXPECT_TRUE(fs::exists(work / "Tessaly Files (A)" / "stuck.txt"));
}

TEST_F(FolderManagerTest, CloudWithoutANameIsNeverMovedOntoTheParent) {
    const fs::path work = home.root / "Work";
    fs::create_directories(work);
    writeFile(work / "keep.txt");
    addCloud(L"a", L"", profile / "Tessaly Files ()");
    FolderManager::MoveList moves = {{L"a", wide(work)}};
    EXPECT_FALSE(folders.moveSyncFolders(moves, false));
    EXPECT_EQ(folders.getFailedMoveCloudIds(), std::set<std::wstring>{L"a"});
    EXPECT_TRUE(fs::exists(work / "keep.txt"));
    EXPECT_TRUE(fs::is_directory(profile / "Tessaly Files ()"));
}

TEST_F(FolderManagerTest, EnsureSyncFolderCreatesOnlyWhatIsMissing) {
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    std::wstring path;
    ASSERT_TRUE(folders.ensureSyncFolder(L"a", path));
    EXPECT_EQ(path, wide(profile / "Tessaly Files (A)"));
    EXPECT_TRUE(sentNamed(L"fsui.in.request.favorite.create").empty());
    EXPECT_EQ(panel.cachedPaths[L"a"], path);

    addCloud(L"b", L"B", home.root / "deep" / "er" / "Tessaly Files (B)", false);
    ASSERT_TRUE(folders.ensureSyncFolder(L"b", path));
    EXPECT_TRUE(fs::is_directory(home.root / "deep" / "er" / "Tessaly Files (B)"));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 1u);

    EXPECT_FALSE(folders.ensureSyncFolder(L"", path));
    EXPECT_FALSE(folders.ensureSyncFolder(L"unknown", path));
}

TEST_F(FolderManagerTest, OpenFolderStaysInsideTheSyncFolder) {
    const fs::path folder = profile / "Tessaly Files (A)";
    addCloud(L"a", L"A", folder);
    fs::create_directories(folder / "Designs" / "2024");
    fs::create_directories(profile / "Tessaly Files (A) (archived) (1)");
    struct Case {
        std::wstring relative;
        fs::path opened;
    };
    for (const Case& c : std::vector<Case>{
             {L"/Designs/2024", folder / "Designs" / "2024"},
             {L"/Designs/2025", folder / "Designs"},
             {L"/Designs/./2024/", folder / "Designs" / "2024"},
             {L"/../../etc", folder},
             {L"/Designs/../../..", folder},
             {L" (archived) (1)", folder},
             {L"", folder},
         }) {
        opened.clear();
        EXPECT_TRUE(folders.openFolderForCloud(L"a", c.relative))
            << StringUtils::toUTF8String(c.relative);
        EXPECT_EQ(opened, std::vector<std::wstring>{wide(c.opened)})
            << StringUtils::toUTF8String(c.relative);
    }
    opened.clear();
    EXPECT_FALSE(folders.openFolderForCloud(L"", L"/Designs"));
    EXPECT_FALSE(folders.openFolderForCloud(L"unknown", L""));
    // A sync folder that is gone: its parent lies outside and is not opened.
    fs::remove_all(folder);
    EXPECT_FALSE(folders.openFolderForCloud(L"a", L""));
    EXPECT_TRUE(opened.empty());
}

TEST_F(FolderManagerTest, FirstSignInMakesFavoritesAndRecordsTheUser) {
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    addCloud(L"b", L"B", profile / "Tessaly Files (B)");
    ASSERT_TRUE(platform::setHidden(wide(profile / "Tessaly Files (A)"), true));
    panel.active = L"b";
    ASSERT_TRUE(folders.initializeFolders(user, {{L"a", L"A"}, {L"b", L"B"}}, L"B1"));
    EXPECT_TRUE(datatest::hasLog(kLogInfo,
                                 L"Ignore the resetting of favorites as we are updating from GM to "
                                 L"Thresk therefore we can't have lastloggedinuserid"));
    EXPECT_FALSE(platform::isHidden(wide(profile / "Tessaly Files (A)")));
    auto icons = sentNamed(L"fsui.in.request.customfoldericon.create");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(xpath(icons[0].payload, L"/message/path"), wide(profile / "Tessaly Files (A)"));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 2u);
    std::wstring last;
    ASSERT_TRUE(manager.getLastActiveUserId(last));
    EXPECT_EQ(last, L"u1");

    // The same user again: the favourites stay made.
    clearSent();
    datatest::clearLog();
    ASSERT_TRUE(folders.initializeFolders(user, {{L"a", L"A"}, {L"b", L"B"}}, L"B1"));
    EXPECT_TRUE(datatest::hasLog(
        kLogInfo, L"Ignore the creation of favorites as the same user has been signedIn again"));
    EXPECT_TRUE(sentNamed(L"fsui.in.request.favorite.create").empty());
}

TEST_F(FolderManagerTest, AnotherUserGetsEveryFavoriteAgain) {
    manager.runStatement("UPDATE global_data SET value='%q' WHERE key='active_userID'",
                         std::string("u0"));
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    manager.setFavorite(L"a", L"no");
    ASSERT_TRUE(folders.initializeFolders(user, {{L"a", L"A"}}, L""));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 1u);
    EXPECT_EQ(favoriteOf(L"a"), L"no");
}

TEST_F(FolderManagerTest, MissingFolderIsReportedWhileUnhiding) {
    addCloud(L"a", L"A", profile / "Tessaly Files (A)", false);
    seams.setUtilityLog(&datatest::recordLog);
    ASSERT_TRUE(folders.initializeFolders(user, {{L"a", L"A"}}, L""));
    bool logged = false;
    for (const auto& line : datatest::logSnapshot()) {
        logged = logged || line.text == L"Directory to un-hide not present at location '" +
                                            wide(profile / "Tessaly Files (A)") + L"'";
    }
    seams.setUtilityLog(nullptr);
    EXPECT_TRUE(logged);
    EXPECT_TRUE(sentNamed(L"fsui.in.request.favorite.create").empty());
}

TEST_F(FolderManagerTest, FoldersThatFailToMoveAtSignInAreReportedAtTheEnd) {
    const fs::path work = home.root / "Work";
    addCloud(L"a", L"A", profile / "Tessaly Files (A)");
    ASSERT_TRUE(manager.addCustomFolderLocation(L"a", wide(work)));
    seams.injectFileFault(platform::FileOperation::kRename, wide(profile / "Tessaly Files (A)"),
                          platform::kErrorNotSameDevice);
    seams.injectFileFault(platform::FileOperation::kCreateDirectory,
                          wide(work / "Tessaly Files (A)"), platform::kErrorAccessDenied, 10);
    ASSERT_TRUE(folders.initializeFolders(user, {{L"a", L"A"}}, L""));
    EXPECT_EQ(panel.moveFailures, std::vector<std::wstring>{L""});
    EXPECT_TRUE(folders.getFailedMoveCloudIds().empty());
    EXPECT_EQ(folderOf(L"a"), wide(profile / "Tessaly Files (A)"));
}

TEST_F(FolderManagerTest, SignInWithoutAUserIdDoesNothing) {
    EXPECT_FALSE(folders.initializeFolders(UserProfile{}, {{L"a", L"A"}}, L""));
    EXPECT_TRUE(
        datatest::hasLog(kLogInfo, L"Folder initialization failed due to empty user profile"));
    EXPECT_TRUE(sentSnapshot().empty());
}

TEST_F(FolderManagerTest, FailedBucketUpdateIsReported) {
    ASSERT_TRUE(manager.updateCurrentUserCloudsData({{kPublic, L"Tessaly"}}));
    ASSERT_TRUE(manager.updateBucketIdForCurrentUser(L"B1"));
    // The place the new bucket's folder needs cannot be cleared.
    seams.injectFileFault(platform::FileOperation::kRename, wide(profile / "Tessaly Files"),
                          platform::kErrorSharingViolation, 10);
    EXPECT_FALSE(folders.initializeFolders(user, {{kPublic, L"Tessaly"}}, L"B2"));
    EXPECT_EQ(panel.events, std::vector<std::wstring>{L"WEXO_USER_UPDATE_BUCKET_FAILED"});
    EXPECT_TRUE(datatest::hasLog(kLogSevere, L"Failed in update bucket id for Current user"));
    std::wstring last;
    manager.getLastActiveUserId(last);
    EXPECT_EQ(last, L"");
}

}  // namespace
