// CSkinChangeDlg: the skin manager. Lists the themes under the program
// folder's "SkinTheme" folder, shows the selected one's name and preview
// picture and switches the running lobby to it: the engine loads and
// applies the theme while the main window is minimised, and the choice is
// stored for the next start. A theme that does not load is not stored: the
// running theme is loaded again and the user is told.
#pragma once

#include "fx/controls.h"
#include "fx/dialog.h"
#include "fx/geometry.h"
#include "fx/string.h"
#include "outside/glazel/include/glazel.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <string>
#include <vector>

class CSkinEngine;

// What the dialog needs of the main window.
class CSkinChangeHost {
public:
    // Read: the stored theme's Skin.xml path. Save: stores the theme whose
    // Skin.xml the path names.
    virtual void GetSkinFile(BOOL save, CString& path) = 0;
    virtual int MinimizeWindow(RECT* out) = 0;
    virtual int RestoreWindow() = 0;

protected:
    ~CSkinChangeHost() = default;
};

// A tree view without a border of its own: its non-client painting does
// nothing (the dialog draws a frame around it).
class CPlainTreeCtrl : public CTreeCtrl {
protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnNcPaint(HRGN region);
};

class CSkinChangeDlg : public CDialog, public CSkinChangeListener {
public:
    static constexpr UINT kTemplateId = 194;

    explicit CSkinChangeDlg(HWND parent = nullptr);
    ~CSkinChangeDlg() override;

    void SetHost(CSkinChangeHost* host) { m_host = host; }
    // The skin engine; the one the application handed to the shell unless set.
    void SetEngine(CSkinEngine* engine) { m_engine = engine; }
    // The folder holding "SkinTheme" (trailing backslash optional); the
    // running program's folder unless set.
    void SetProgramFolder(const std::string& folder) { m_folder = folder; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    // Read-outs.
    struct ThemeRecord {
        SKIN_THEME_ENTRY entry;
        SKIN_THEME_INFO info;
    };
    int GetThemeCount() const { return static_cast<int>(m_themes.size()); }
    const ThemeRecord* GetTheme(int index) const { return m_themes[static_cast<size_t>(index)]; }
    const ThemeRecord* GetSelectedTheme() const { return m_selected; }
    const ThemeRecord* GetCurrentTheme() const { return m_currentTheme; }
    COLORREF GetBackgroundColour() const { return m_background; }
    COLORREF GetTreeBorderColour() const { return m_treeBorder; }
    const CRect& GetPreviewRect() const { return m_previewRect; }
    CPlainTreeCtrl& GetTree() { return m_tree; }

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    void OnPaint();
    void OnApply();
    // The tree's selection change shows the new theme.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CSkinEngine* Engine() const;
    std::string ThemeFolder() const;
    void LoadThemes();
    void FreeThemes();
    void KeepRects();
    void Apply();

    CSkinChangeHost* m_host = nullptr;
    CSkinEngine* m_engine = nullptr;
    std::string m_folder;
    COLORREF m_background = 0;
    COLORREF m_treeBorder = 0;
    CRect m_groupRect;
    CRect m_previewRect;
    ThemeRecord* m_selected = nullptr;
    ThemeRecord* m_currentTheme = nullptr;
    std::vector<ThemeRecord*> m_themes;
    CPlainTreeCtrl m_tree;
};
