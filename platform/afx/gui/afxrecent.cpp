// The recent-file list and the profile file it is kept in.
#include "afxwidgets.h"
#include "winlocations.h"

#include <QSettings>

#include <algorithm>

std::string CWinApp::GetProfilePath() const
{
    // A private profile file named after the program lies in the Windows
    // directory, as the platform keeps them; empty when there is none.
    const std::optional<std::string> folder = Win32GetLocation(Win32Location::WindowsDirectory);
    if (!folder)
        return {};
    return *folder + PATH_SEPARATOR + (m_pszExeName.empty() ? m_pszAppName : m_pszExeName) + ".ini";
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = std::min<UINT>(nMaxMRU, 16);
    LoadRecentFiles();
}

void CWinApp::LoadRecentFiles()
{
    m_recentFiles.clear();
    const std::string profile = GetProfilePath();
    if (profile.empty())
        return;
    QSettings settings(AfxQt(profile), QSettings::IniFormat);
    const int n = settings.beginReadArray("Recent File List");
    for (int i = 0; i < n && m_recentFiles.size() < m_nMaxMRU; ++i) {
        settings.setArrayIndex(i);
        const std::string file = settings.value("File").toString().toStdString();
        if (!file.empty())
            m_recentFiles.push_back(file);
    }
    settings.endArray();
}

void CWinApp::SaveRecentFiles() const
{
    const std::string profile = GetProfilePath();
    if (m_nMaxMRU == 0 || profile.empty())
        return;
    QSettings settings(AfxQt(profile), QSettings::IniFormat);
    settings.remove("Recent File List");
    settings.beginWriteArray("Recent File List", static_cast<int>(m_recentFiles.size()));
    for (std::size_t i = 0; i < m_recentFiles.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue("File", AfxQt(m_recentFiles[i]));
    }
    settings.endArray();
    settings.sync();
}

void CWinApp::AddToRecentFileList(const std::string& path)
{
    if (m_nMaxMRU == 0)
        return;
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
    SaveRecentFiles();
    if (auto* main = AfxGetMDIFrame()) {
        main->RebuildFrameMenu();
    }
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    const std::size_t index = nID - ID_FILE_MRU_FILE1;
    if (index >= m_recentFiles.size())
        return;
    const std::string path = m_recentFiles[index];
    if (!OpenDocumentFile(path.c_str())) {
        // A file that no longer opens leaves the list.
        std::erase(m_recentFiles, path);
        SaveRecentFiles();
        if (auto* main = AfxGetMDIFrame()) {
            main->RebuildFrameMenu();
        }
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(pCmdUI->m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.size());
}
