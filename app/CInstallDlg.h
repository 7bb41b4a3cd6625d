#pragma once

#include "CDialog.h"
#include "CImageList.h"
#include "CListCtrl.h"
#include "CProgressCtrl.h"
#include "CStatic.h"
#include "IStatusSink.h"
#include "InstallSequence.h"

#include <memory>

// The progress window of one installation run: four step rows with state
// icons, a status line and a progress bar. It is the sink the sequence reports
// to and, through its base, the sequence itself, so one object runs and shows
// a run; a new one is made for every run.
class CInstallDlg : public CDialog, public IStatusSink, public CInstallSequence {
public:
    explicit CInstallDlg(CWnd* pParent = nullptr);

    // The bar's repaints take at most this share of a run's time: after one
    // that took t, the next waits (kPaintShare - 1) t. A fast machine paints
    // as often as the edge moves; a slow one (an old PC, an emulator, a remote
    // desktop) paints less often and loses no more of the run.
    static constexpr int kPaintShare = 20;

    // Deletes the image list's object, not the list: the list view, which
    // holds it without LVS_SHAREIMAGELISTS, destroys it with itself.
    BOOL DestroyWindow() override;

    void SetStepState(int row, StepState state) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int upper) override;
    void SetProgressPos(int pos) override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PumpMessages() override;
    bool ChooseFolder(const std::string& title, std::string& folder) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

protected:
    bool MakeKnown() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    // Lets go of the handle before deleting: the list view owns the list.
    struct DetachingDelete {
        void operator()(CImageList* imageList) const;
    };

    int BarWidthAt(int pos) const;
    void ShowPendingProgress();

    std::unique_ptr<CImageList, DetachingDelete> m_pImageList;
    CProgressCtrl m_progress;
    CStatic m_status;
    CListCtrl m_stepList;
    // The bar's width and range as last set (the control starts at 0 to 100),
    // the position the control holds and the one the run reported last.
    int m_barClientWidth = 0;
    int m_progressUpper = 100;
    int m_shownPos = 0;
    int m_pendingPos = 0;
    LONGLONG m_nextPaintAt = 0; // performance counter: no repaint of the bar before this
};
