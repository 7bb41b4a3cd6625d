/*
 * Tests the runtime class records, loading and building CString text, and CMapPtrToPtr.
 * CNamedDialog has only DECLARE_DYNAMIC, so its record names the class and walks the base chain
 * but cannot create an object, while CMadeByRecord's DECLARE_DYNCREATE record creates one that the
 * caller must delete.
 */
#include <windows.h>

#include "CButton.h"
#include "CDialog.h"
#include "CMapPtrToPtr.h"
#include "CString.h"
#include "TestResources.h"

#include <gtest/gtest.h>

namespace {

class CMadeByRecord : public CWnd {
    DECLARE_DYNCREATE(CMadeByRecord)
};
IMPLEMENT_DYNCREATE(CMadeByRecord, CWnd)

class CNamedDialog : public CDialog {
    DECLARE_DYNAMIC(CNamedDialog)
public:
    CNamedDialog() : CDialog(IDD_PROBE) {}
};
IMPLEMENT_DYNAMIC(CNamedDialog, CDialog)

TEST(RuntimeClassTest, KindFollowsTheBaseChain)
{
    CNamedDialog dialog;
    EXPECT_STREQ("CNamedDialog", dialog.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dialog.IsKindOf(RUNTIME_CLASS(CButton)));

    // A record from DECLARE_DYNAMIC has no way to create, so CreateObject returns null.
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CNamedDialog)->CreateObject());
    CObject* made = RUNTIME_CLASS(CMadeByRecord)->CreateObject();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(RUNTIME_CLASS(CMadeByRecord), made->GetRuntimeClass());
    delete made;
}

TEST(StringTest, LoadsFromTheResourceModule)
{
    CString text("left over");
    EXPECT_TRUE(text.LoadString(IDS_ABOUT));
    EXPECT_EQ(CString("&About navu..."), text);
    // A failed load leaves the string empty instead of keeping its old text.
    EXPECT_FALSE(text.LoadString(IDS_MISSING));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(StringTest, BuildsAndComparesAnsiText)
{
    CString address = "file://";
    address += "C:\\Hry";
    address += '\\';
    CString full = address + "readme.htm";
    EXPECT_STREQ("file://C:\\Hry\\readme.htm", static_cast<const char*>(full));
    EXPECT_EQ(24, full.GetLength());
    EXPECT_TRUE(full == "file://C:\\Hry\\readme.htm");
    EXPECT_TRUE("x" != full);
    EXPECT_TRUE(CString() == "");
    // A null pointer builds an empty string.
    EXPECT_TRUE(CString(nullptr).IsEmpty());

    CString formatted;
    formatted.Format("%s %d", "Řádek", 3);
    EXPECT_EQ(CString("Řádek 3"), formatted);

    CString buffer;
    ::lstrcpyA(buffer.GetBuffer(10), "abc");
    buffer.ReleaseBuffer();
    EXPECT_EQ(3, buffer.GetLength());
}

TEST(MapPtrToPtrTest, MapsKeysToValues)
{
    int a = 0;
    int b = 0;
    // The argument is the block size, which GetBlockSize reports back.
    CMapPtrToPtr map(10);
    EXPECT_EQ(10, map.GetBlockSize());
    map.SetAt(&a, &b);
    map.SetAt(&b, nullptr);
    // Setting an existing key replaces its value, so the count stays at 2.
    map.SetAt(&a, &a); // replaces
    void* value = nullptr;
    ASSERT_TRUE(map.Lookup(&a, value));
    EXPECT_EQ(&a, value);
    EXPECT_EQ(2, map.GetCount());

    EXPECT_TRUE(map.RemoveKey(&a));
    // A key already removed cannot be removed again.
    EXPECT_FALSE(map.RemoveKey(&a));
    EXPECT_FALSE(map.Lookup(&a, value));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
}

} // namespace
