/*
 * Checks CBrowserGuard three ways: its static NamesFile matching of an address against one file,
 * its handling of the browser control's events when they are invoked on it directly through
 * IDispatch, and the download-control ambient that a hosted control's site answers. The Event
 * helper lays out each event's arguments the way Invoke receives them and points Cancel at a flag
 * it owns, so each case can read back whether the guard cancelled. The last two tests host a real
 * control in a test window, or use a window with none.
 */
#include <windows.h>

#include "BrowserProbe.h"
#include "CBrowserGuard.h"
#include "COleControlHost.h"
#include "COleControlSite.h"
#include "CWebBrowser.h"
#include "TestWindow.h"

#include <exdispid.h>
#include <mshtmdid.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The one file every guard here is about; its spaces and non-ASCII letters make the cases below
// differ by escaping, case and separators, not only by name.
const std::wstring kReadme = L"C:\\Hry\\Čeština 2\\readme.htm";

TEST(BrowserGuardTest, NamesTheFileInEitherSpellingAndNothingElse)
{
    struct Case {
        const wchar_t* url;
        bool names;
    };
    // Each true case spells the same file differently: backslashes or slashes, percent-escaped
    // UTF-8, other case, a trailing fragment, or a bare path. Each false case differs in file,
    // folder, host, scheme or extension, or names no file.
    const Case cases[] = {
        {L"file://C:\\Hry\\Čeština 2\\readme.htm", true},           // as the program writes it
        {L"file:///C:/Hry/%C4%8Ce%C5%A1tina%202/readme.htm", true}, // escaped UTF-8
        {L"file:///C:/Hry/Čeština%202/readme.htm", true},
        {L"FILE:///c:/hry/ČEŠTINA 2/README.HTM#kapitola", true},
        {L"C:\\Hry\\Čeština 2\\readme.htm", true}, // as Wine reports it
        {L"C:\\Hry\\Čeština 2\\jiny.htm", false},
        {L"\\\\server\\C:\\Hry\\Čeština 2\\readme.htm", false},
        {L"C:readme.htm", false},
        {L"file:///C:/Hry/Čeština%202/readme.htm.exe", false},
        {L"file:///C:/Hry/Čeština%202/jiny.htm", false},
        {L"file:///C:/Hry/readme.htm", false},
        {L"file://server/C:/Hry/Čeština 2/readme.htm", false},
        {L"http://C:/Hry/Čeština 2/readme.htm", false},
        {L"javascript:alert(1)", false},
        {L"about:blank", false},
        {L"file:", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        // Failures show the address as UTF-8 so its non-ASCII letters print legibly.
        SCOPED_TRACE(testing::Message() << Narrow(c.url));
        EXPECT_EQ(c.names, CBrowserGuard::NamesFile(c.url, kReadme));
    }
    EXPECT_FALSE(CBrowserGuard::NamesFile(L"file://", L"")) << "no file named: nothing is";
}

// One event as the control raises it: its arguments, last first, with a
// Cancel that starts false.
class Event {
public:
    // Declared arguments are stored reversed because DISPPARAMS lists them last first, so declared
    // index cancelAt lands at size - 1 - cancelAt: with BeforeNavigate2's seven arguments, Cancel
    // at 6 becomes element 0. Cancel becomes a VT_BOOL by-reference pointer into this object, so
    // an Event must stay where it was built.
    Event(std::vector<VARIANTARG> declared, std::size_t cancelAt) : m_arguments(declared.rbegin(), declared.rend())
    {
        VARIANTARG& cancel = m_arguments[m_arguments.size() - 1 - cancelAt];
        V_VT(&cancel) = VT_BOOL | VT_BYREF;
        V_BOOLREF(&cancel) = &m_cancel;
    }
    // Resets the flag first so one Event can be fired again, invokes the id as a method with no
    // named arguments or result, and reports whether the guard wrote anything but VARIANT_FALSE.
    bool CancelledBy(IDispatch& guard, DISPID id)
    {
        m_cancel = VARIANT_FALSE;
        DISPPARAMS params = {m_arguments.data(), nullptr, static_cast<UINT>(m_arguments.size()), 0};
        EXPECT_EQ(S_OK, guard.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
        return m_cancel != VARIANT_FALSE;
    }

private:
    std::vector<VARIANTARG> m_arguments;
    VARIANT_BOOL m_cancel = VARIANT_FALSE;
};

VARIANTARG Empty()
{
    VARIANTARG value;
    ::VariantInit(&value);
    return value;
}

// Builds FileDownload's first argument; the cases below expect a cancel when it is false and none
// when it is true.
VARIANTARG Boolean(bool on)
{
    VARIANTARG value = Empty();
    V_VT(&value) = VT_BOOL;
    V_BOOL(&value) = on ? VARIANT_TRUE : VARIANT_FALSE;
    return value;
}

TEST(BrowserGuardTest, CancelsEveryNavigationButToItsFileEveryNewWindowAndDownload)
{
    // Owned through its reference count: the closing Release must bring it to zero.
    CBrowserGuard* guard = new CBrowserGuard(kReadme);
    struct Case {
        const wchar_t* url;
        bool cancelled;
    };
    const Case navigations[] = {
        {L"file://C:\\Hry\\Čeština 2\\readme.htm", false},
        {L"file:///C:/Hry/%C4%8Ce%C5%A1tina%202/readme.htm#dal", false},
        {L"file:///C:/Windows/win.ini", true},
        {L"http://example.invalid/", true},
        {L"res://ieframe.dll/navcancl.htm", true},
    };
    for (const Case& c : navigations) {
        SCOPED_TRACE(testing::Message() << Narrow(c.url));
        VARIANT url = Empty();
        V_VT(&url) = VT_BSTR;
        V_BSTR(&url) = ::SysAllocString(c.url);
        // BeforeNavigate2 receives the address as a by-reference VARIANT holding a BSTR; that
        // string is freed after each case.
        VARIANTARG urlReference = Empty();
        V_VT(&urlReference) = VT_VARIANT | VT_BYREF;
        V_VARIANTREF(&urlReference) = &url;
        // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
        Event before({Empty(), urlReference, Empty(), Empty(), Empty(), Empty(), Empty()}, 6);
        EXPECT_EQ(c.cancelled, before.CancelledBy(*guard, DISPID_BEFORENAVIGATE2));
        ::VariantClear(&url);
    }
    Event newWindow2({Empty(), Empty()}, 1);
    EXPECT_TRUE(newWindow2.CancelledBy(*guard, DISPID_NEWWINDOW2));
    // NewWindow3 declares five arguments with Cancel second, hence index 1 as for NewWindow2.
    Event newWindow3({Empty(), Empty(), Empty(), Empty(), Empty()}, 1);
    EXPECT_TRUE(newWindow3.CancelledBy(*guard, DISPID_NEWWINDOW3));
    Event download({Boolean(false), Empty()}, 1);
    EXPECT_TRUE(download.CancelledBy(*guard, DISPID_FILEDOWNLOAD)) << "a file to save";
    Event page({Boolean(true), Empty()}, 1);
    EXPECT_FALSE(page.CancelledBy(*guard, DISPID_FILEDOWNLOAD)) << "the page itself, shown in place";

    IDispatch* events = nullptr;
    // The events interface is the same object: after its Release only the construction's reference
    // remains.
    EXPECT_EQ(S_OK, guard->QueryInterface(CBrowserGuard::kEventsId, reinterpret_cast<void**>(&events)));
    EXPECT_EQ(1u, events->Release());
    EXPECT_EQ(0u, guard->Release());
}

// What every control hosted here is told of downloads: text and pictures, no
// script, Java, ActiveX control, frame, behaviour, reload elsewhere or dialog.
TEST(BrowserGuardTest, TheSiteAnswersTheDownloadControlAmbient)
{
    TestWindow parent;
    CWebBrowser browser;
    ASSERT_TRUE(browser.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100),
                               CWnd::FromHandle(parent.Handle()), 1003));
    COleControlHost* host = COleControlHost::FromControl(browser.m_hWnd);
    ASSERT_NE(nullptr, host);
    IOleClientSite* site = &host->Site();
    IDispatch* ambient = nullptr;
    ASSERT_EQ(S_OK, site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)));
    VARIANT value;
    ::VariantInit(&value);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                                    nullptr, nullptr));
    ASSERT_EQ(VT_I4, V_VT(&value));
    EXPECT_EQ(DLCTL_DLIMAGES | DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                  DLCTL_NO_FRAMEDOWNLOAD | DLCTL_NO_BEHAVIORS | DLCTL_NO_CLIENTPULL | DLCTL_SILENT,
              V_I4(&value));
    // The video and background-sound flags stay off: a page shows pictures only.
    EXPECT_EQ(0, V_I4(&value) & (DLCTL_VIDEOS | DLCTL_BGSOUNDS));
    ambient->Release();
    ::DestroyWindow(parent.Handle());
}

// A window with no control behind it shows nothing and navigates nowhere.
TEST(BrowserGuardTest, ShowOnlyWithoutAControlDoesNothing)
{
    CWebBrowser unbound;
    unbound.ShowOnly(L"C:\\readme.htm");
    EXPECT_FALSE(CBrowserGuard::Attach(nullptr, kReadme));
}

} // namespace
