/*
 * Checks that CWebBrowser's Create hosts a browser control in a child of a test window, then
 * places, moves and navigates it and lets go of it when the parent is destroyed. Without a hosted
 * control, Navigate must do nothing and moves act on the plain window.
 */
#include <windows.h>

#include "BrowserProbe.h"
#include "COleControlHost.h"
#include "TestWindow.h"
#include "CWebBrowser.h"

#include <gtest/gtest.h>

namespace {

TEST(WebBrowserTest, CreateHostsTheControlUntilItsParentGoes)
{
    TestWindow parent;
    CWebBrowser browser;
    ASSERT_TRUE(browser.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 20, 210, 170),
                               CWnd::FromHandle(parent.Handle()), 1003));
    HWND window = browser.m_hWnd;
    EXPECT_EQ("Shell Embedding", ClassNameOf(window));
    EXPECT_EQ(parent.Handle(), ::GetParent(window));
    EXPECT_EQ(1003, browser.GetDlgCtrlID());
    EXPECT_EQ(CRect(10, 20, 210, 170), RectInParent(window));

    browser.MoveWindow(5, 6, 100, 50);
    // MoveWindow takes a position and a size: 100 x 50 at (5, 6) ends at (105, 56).
    EXPECT_EQ(CRect(5, 6, 105, 56), RectInParent(window));

    VARIANT target;
    ::VariantInit(&target);
    V_VT(&target) = VT_BSTR;
    V_BSTR(&target) = ::SysAllocString(L"_self");
    browser.Navigate("file://C:\\Hry\\čti mě.htm", nullptr, &target, nullptr, nullptr);
    ::VariantClear(&target);
    // The address is read back as given, converted from the code page.
    EXPECT_EQ(Wide("file://C:\\Hry\\čti mě.htm"), LocationOf(window));

    ::DestroyWindow(parent.Handle());
    EXPECT_EQ(nullptr, browser.m_hWnd);
    EXPECT_FALSE(::IsWindow(window));
    // Destroying the parent clears the object's handle and drops the host found by window.
    EXPECT_EQ(nullptr, COleControlHost::FromControl(window));
}

TEST(WebBrowserTest, WithoutAControlNavigateDoesNothingAndMovesArePlain)
{
    CWebBrowser unbound;
    unbound.Navigate("file://C:\\readme.htm", nullptr, nullptr, nullptr, nullptr);

    TestWindow parent;
    TestWindow child(parent.Handle());
    CWebBrowser plain;
    ASSERT_TRUE(plain.SubclassWindow(child.Handle()));
    plain.Navigate("file://C:\\readme.htm", nullptr, nullptr, nullptr, nullptr);
    plain.MoveWindow(CRect(1, 2, 31, 42));
    EXPECT_EQ(CRect(1, 2, 31, 42), RectInParent(child.Handle()));
    plain.UnsubclassWindow();
}

} // namespace
