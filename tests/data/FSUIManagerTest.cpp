/*
 * Checks the messages FSUIManager sends to create or destroy a favorite or to set a folder icon,
 * and the favorite flag kept for a cloud. Each test starts with one cloud, c1, and its folder,
 * calls fsui, then picks the sent messages by name and reads their fields by XPath. The flag links
 * the two favorite calls: a create that was sent turns it to no, which blocks the next create, and
 * a destroy can turn it back to yes.
 */
#include <gtest/gtest.h>

#include "data/FSUIManager.h"
#include "data/FolderManagerTestSupport.h"

namespace {

using namespace foldertest;

class FSUIManagerTest : public FolderManagerTestBase {
  protected:
    void SetUp() override {
        FolderManagerTestBase::SetUp();
        fsui.initialize(commandCentre.get(), &manager);
        folder = profile / "Tessaly Files (A & <B>)";
        addCloud(L"c1", L"A & <B>", folder);
        // Anything sent while arranging would otherwise be included in the counts the tests
        // compare.
        clearSent();
    }

    // Returns the names in document order, so a comparison checks the order of the fields as well
    // as their presence. XML that does not parse gives an empty list.
    std::vector<std::wstring> childNames(const std::wstring& xml) {
        XMLParser parser;
        std::vector<std::wstring> names;
        if (!parser.initWithXMLString(xml)) return names;
        XmlElement root;
        parser.getRootNode(root);
        for (pugi::xml_node child : root.raw().children())
            names.push_back(StringUtils::fromUTF8String(child.name()));
        return names;
    }

    FSUIManager fsui;
    fs::path folder;
};

TEST_F(FSUIManagerTest, FavoriteIsAskedForOnce) {
    EXPECT_EQ(favoriteOf(L"c1"), L"yes");
    ASSERT_TRUE(fsui.createFavorite(wide(folder), L"c1"));
    auto sent = sentNamed(L"fsui.in.request.favorite.create");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].targetId, L"BRDL");
    EXPECT_EQ(childNames(sent[0].payload),
              (std::vector<std::wstring>{L"type", L"requestid", L"path"}));
    EXPECT_EQ(xpath(sent[0].payload, L"/message/type"), L"fsui.in.request.favorite.create");
    EXPECT_EQ(xpath(sent[0].payload, L"/message/path"), wide(folder));
    EXPECT_EQ(favoriteOf(L"c1"), L"no");

    // The flag is now no, so the call returns false, logs why and sends nothing; the count stays
    // at 1.
    EXPECT_FALSE(fsui.createFavorite(wide(folder), L"c1"));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 1u);
    EXPECT_TRUE(datatest::hasLog(kLogInfo, L"Favorite already exist for cloudID = c1"));
}

TEST_F(FSUIManagerTest, OnlyTheExactWordNoStopsAFavorite) {
    for (const wchar_t* flag : {L"", L"yes", L"No", L"NO"}) {
        // The flag is set anew in each round, since the create before it left no behind. Four
        // flags therefore give four messages.
        manager.setFavorite(L"c1", flag);
        EXPECT_TRUE(fsui.createFavorite(wide(folder), L"c1")) << flag;
    }
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 4u);
    // A missing folder and an empty cloud id are both refused before anything is sent.
    EXPECT_FALSE(fsui.createFavorite(wide(profile / "missing"), L"c1"));
    EXPECT_FALSE(fsui.createFavorite(wide(folder), L""));
    EXPECT_EQ(sentNamed(L"fsui.in.request.favorite.create").size(), 4u);
}

TEST_F(FSUIManagerTest, DestroyAlwaysSendsAndMarksTheFavoriteOnlyWhenAsked) {
    manager.setFavorite(L"c1", L"no");
    EXPECT_TRUE(fsui.destroyFavorite(wide(folder), L"c1", false));
    EXPECT_EQ(favoriteOf(L"c1"), L"no");
    // Unlike a create, a destroy needs neither an existing folder nor a cloud id, and with an
    // empty id the flag of c1 stays as it was.
    EXPECT_TRUE(fsui.destroyFavorite(wide(profile / "missing"), L"", true));
    EXPECT_EQ(favoriteOf(L"c1"), L"no");
    EXPECT_TRUE(fsui.destroyFavorite(wide(folder), L"c1", true));
    EXPECT_EQ(favoriteOf(L"c1"), L"yes");
    auto sent = sentNamed(L"fsui.in.request.favorite.destroy");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(xpath(sent[1].payload, L"/message/path"), wide(profile / "missing"));
    EXPECT_NE(xpath(sent[0].payload, L"/message/requestid"),
              xpath(sent[2].payload, L"/message/requestid"));
}

TEST_F(FSUIManagerTest, IconRequestsNameThePredefinedIcon) {
    EXPECT_TRUE(fsui.setFolderIconOnline(wide(folder)));
    EXPECT_TRUE(fsui.setFolderIconOffline(wide(folder)));
    auto sent = sentNamed(L"fsui.in.request.customfoldericon.create");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(childNames(sent[0].payload),
              (std::vector<std::wstring>{L"type", L"requestid", L"path", L"predefinedicon"}));
    EXPECT_EQ(xpath(sent[0].payload, L"/message/predefinedicon"), L"online");
    EXPECT_EQ(xpath(sent[1].payload, L"/message/predefinedicon"), L"offline");
    datatest::clearLog();
    // A missing folder is refused without a message and without a log line.
    EXPECT_FALSE(fsui.setFolderIconOffline(wide(profile / "missing")));
    EXPECT_EQ(sentNamed(L"fsui.in.request.customfoldericon.create").size(), 2u);
    EXPECT_TRUE(datatest::logSnapshot().empty());
}

}  // namespace
