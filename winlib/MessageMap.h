#pragma once

#include <windows.h>

class CCmdTarget;

// One row of a class's message map. The handler is a captureless function that
// casts the target once to the class and calls the member with the message's
// arguments cracked; it returns the message's result.
struct MessageMapEntry {
    UINT message;
    UINT code;    // notification code of WM_COMMAND; 0 for other messages
    UINT idFirst; // control or command id range of WM_COMMAND; 0, 0 for other messages
    UINT idLast;
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

// A class's table and the way to its base class's table: a function, so the
// order of static initialisation never matters.
struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with an entry whose handler is null
};

// In the class body (leaves the access protected).
// The macros keep their hand-made layout.
// clang-format off
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;

// In the class's .cpp:
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(1000, &CMyDlg::OnInstall)
//   END_MESSAGE_MAP()
// Each entry names the member through a member pointer of the exact handler
// type, so a handler with the wrong signature fails to compile at its map line.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const MessageMap* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                          \
        {0, 0, 0, 0, nullptr}};                                                                    \
        static_assert(sizeof(ThisClass) != 0, "the class is complete here");                       \
        static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};                 \
        return &map;                                                                               \
    }

// The body of an entry's handler: `self` is the target as ThisClass.
#define WL_MAP_HANDLER(memberType, member, call)                                                   \
    [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT {                              \
        using HandlerType = memberType;                                                            \
        HandlerType handler = member;                                                              \
        ThisClass* self = static_cast<ThisClass*>(target);                                         \
        (void)wParam;                                                                              \
        (void)lParam;                                                                              \
        call                                                                                       \
    }

#define WL_MAP_MESSAGE(msg, memberType, member, call)                                              \
    {msg, 0, 0, 0, WL_MAP_HANDLER(memberType, member, call)},

// Any message: LRESULT OnMessage(WPARAM, LPARAM).
#define ON_MESSAGE(msg, memberFxn)                                                                 \
    WL_MAP_MESSAGE(msg, LRESULT (ThisClass::*)(WPARAM, LPARAM), memberFxn,                         \
                   return (self->*handler)(wParam, lParam);)

// WM_COMMAND from a control with this notification code and id (BN_CLICKED is 0,
// the code of menu commands too): void OnXxx().
#define ON_CONTROL(notifyCode, id, memberFxn)                                                      \
    {WM_COMMAND, static_cast<UINT>(notifyCode), static_cast<UINT>(id), static_cast<UINT>(id),      \
     WL_MAP_HANDLER(void (ThisClass::*)(), memberFxn, (self->*handler)(); return 0;)},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// The standard messages, each to the handler name and signature the class
// library uses. CWnd declares every one (passing the message on), so an entry
// works whether the class defines the handler or inherits it.
#define ON_WM_PAINT()                                                                              \
    WL_MAP_MESSAGE(WM_PAINT, void (ThisClass::*)(), &ThisClass::OnPaint, (self->*handler)(); return 0;)
#define ON_WM_ERASEBKGND()                                                                         \
    WL_MAP_MESSAGE(WM_ERASEBKGND, BOOL (ThisClass::*)(CDC*), &ThisClass::OnEraseBkgnd,             \
                   return (self->*handler)(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));)
#define ON_WM_QUERYDRAGICON()                                                                      \
    WL_MAP_MESSAGE(WM_QUERYDRAGICON, HCURSOR (ThisClass::*)(), &ThisClass::OnQueryDragIcon,        \
                   return reinterpret_cast<LRESULT>((self->*handler)());)
#define ON_WM_SYSCOMMAND()                                                                         \
    WL_MAP_MESSAGE(WM_SYSCOMMAND, void (ThisClass::*)(UINT, LPARAM), &ThisClass::OnSysCommand,     \
                   (self->*handler)(static_cast<UINT>(wParam), lParam); return 0;)
#define WL_MAP_MOUSE(msg, member)                                                                  \
    WL_MAP_MESSAGE(msg, void (ThisClass::*)(UINT, CPoint), member,                                 \
                   (self->*handler)(static_cast<UINT>(wParam), CPoint::FromLParam(lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() WL_MAP_MOUSE(WM_LBUTTONDOWN, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() WL_MAP_MOUSE(WM_LBUTTONUP, &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() WL_MAP_MOUSE(WM_LBUTTONDBLCLK, &ThisClass::OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() WL_MAP_MOUSE(WM_RBUTTONDOWN, &ThisClass::OnRButtonDown)
#define ON_WM_RBUTTONUP() WL_MAP_MOUSE(WM_RBUTTONUP, &ThisClass::OnRButtonUp)
#define ON_WM_MOUSEMOVE() WL_MAP_MOUSE(WM_MOUSEMOVE, &ThisClass::OnMouseMove)
#define ON_WM_CAPTURECHANGED()                                                                     \
    WL_MAP_MESSAGE(WM_CAPTURECHANGED, void (ThisClass::*)(CWnd*), &ThisClass::OnCaptureChanged,    \
                   (self->*handler)(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)
#define ON_WM_CANCELMODE()                                                                         \
    WL_MAP_MESSAGE(WM_CANCELMODE, void (ThisClass::*)(), &ThisClass::OnCancelMode,                 \
                   (self->*handler)(); return 0;)
#define ON_WM_WINDOWPOSCHANGED()                                                                   \
    WL_MAP_MESSAGE(WM_WINDOWPOSCHANGED, void (ThisClass::*)(WINDOWPOS*),                           \
                   &ThisClass::OnWindowPosChanged,                                                 \
                   (self->*handler)(reinterpret_cast<WINDOWPOS*>(lParam)); return 0;)
// The parent's own handling of WM_DRAWITEM; a control object that draws itself
// (CButton::DrawItem) gets the message reflected before the map is searched.
#define ON_WM_DRAWITEM()                                                                           \
    WL_MAP_MESSAGE(WM_DRAWITEM, void (ThisClass::*)(int, LPDRAWITEMSTRUCT), &ThisClass::OnDrawItem, \
                   (self->*handler)(static_cast<int>(wParam),                                      \
                                    reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));                   \
                   return TRUE;)
#define ON_WM_SETCURSOR()                                                                          \
    WL_MAP_MESSAGE(WM_SETCURSOR, BOOL (ThisClass::*)(CWnd*, UINT, UINT), &ThisClass::OnSetCursor,  \
                   return (self->*handler)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),       \
                                           LOWORD(lParam), HIWORD(lParam));)
#define ON_WM_KILLFOCUS()                                                                          \
    WL_MAP_MESSAGE(WM_KILLFOCUS, void (ThisClass::*)(CWnd*), &ThisClass::OnKillFocus,              \
                   (self->*handler)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
#define ON_WM_SETFOCUS()                                                                           \
    WL_MAP_MESSAGE(WM_SETFOCUS, void (ThisClass::*)(CWnd*), &ThisClass::OnSetFocus,                \
                   (self->*handler)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
#define ON_WM_ENABLE()                                                                             \
    WL_MAP_MESSAGE(WM_ENABLE, void (ThisClass::*)(BOOL), &ThisClass::OnEnable,                     \
                   (self->*handler)(static_cast<BOOL>(wParam)); return 0;)
#define ON_WM_SIZE()                                                                               \
    WL_MAP_MESSAGE(WM_SIZE, void (ThisClass::*)(UINT, int, int), &ThisClass::OnSize,               \
                   (self->*handler)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), \
                                    static_cast<short>(HIWORD(lParam)));                           \
                   return 0;)
#define ON_WM_DESTROY()                                                                            \
    WL_MAP_MESSAGE(WM_DESTROY, void (ThisClass::*)(), &ThisClass::OnDestroy, (self->*handler)(); return 0;)
// clang-format on
