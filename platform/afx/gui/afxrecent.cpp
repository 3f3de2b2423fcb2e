// The recent-file list and the profile file it is kept in.
#include "afxwidgets.h"
#include "winlocations.h"

#include <QSettings>

#include <algorithm>
#include <future>
#include <system_error>
#include <utility>

namespace {

void writeRecentFiles(const std::string& profile, const std::vector<std::string>& files)
{
    QSettings settings(AfxQt(profile), QSettings::IniFormat);
    settings.remove("Recent File List");
    settings.beginWriteArray("Recent File List", static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue("File", AfxQt(files[i]));
    }
    settings.endArray();
    settings.sync();
}

// The profile is written under a lock file into a new file that replaces
// it, each flushed to disk: waits that would hold up what the program does
// next (at start, the window's first paint). So it is written on a thread of
// its own, one write at a time and in order; reading it waits for them.
class ProfileWrites {
public:
    ~ProfileWrites()
    {
        Wait();
        s_ended = true;
    }

    void Write(const std::string& profile, const std::vector<std::string>& files)
    {
        Wait();
        try {
            m_write = std::async(std::launch::async, writeRecentFiles, profile, files);
        } catch (const std::system_error&) {
            writeRecentFiles(profile, files);  // no thread to be had
        }
    }

    // A write that failed leaves the profile as it was, unreported, as
    // QSettings leaves it.
    void Wait()
    {
        if (m_write.valid())
            m_write.wait();
        m_write = {};
    }

    // Set once the program's statics are being destroyed past this one (a
    // static application object's destructor still asks).
    static inline bool s_ended = false;

private:
    std::future<void> m_write;
};

ProfileWrites& profileWrites()
{
    static ProfileWrites writes;
    return writes;
}

}  // namespace

void AfxWaitForProfileWrites()
{
    if (!ProfileWrites::s_ended)
        profileWrites().Wait();
}

std::string CWinApp::GetProfilePath() const
{
    // A private profile file named after the program lies in the Windows
    // directory, as the platform keeps them; empty when there is none.
    const std::optional<std::string> folder = Win32GetLocation(Win32Location::WindowsDirectory);
    if (!folder)
        return {};
    return *folder + PATH_SEPARATOR + (m_pszExeName.empty() ? m_pszAppName : m_pszExeName) + ".ini";
}

UINT CWinApp::GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault)
{
    AfxWaitForProfileWrites();
    const std::string profile = GetProfilePath();
    if (profile.empty())
        return static_cast<UINT>(nDefault);
    const QSettings settings(AfxQt(profile), QSettings::IniFormat);
    bool ok = false;
    const int value = settings.value(AfxQt(std::string(lpszSection) + "/" + lpszEntry)).toInt(&ok);
    return static_cast<UINT>(ok ? value : nDefault);
}

BOOL CWinApp::WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue)
{
    // After the recent-file writes handed on, so that neither loses the other.
    AfxWaitForProfileWrites();
    const std::string profile = GetProfilePath();
    if (profile.empty())
        return FALSE;
    QSettings settings(AfxQt(profile), QSettings::IniFormat);
    settings.setValue(AfxQt(std::string(lpszSection) + "/" + lpszEntry), nValue);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = std::min<UINT>(nMaxMRU, 16);
    LoadRecentFiles();
}

void CWinApp::LoadRecentFiles()
{
    AfxWaitForProfileWrites();
    m_recentFiles.clear();
    m_savedRecentFiles.clear();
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
    m_savedRecentFiles = m_recentFiles;
}

void CWinApp::SaveRecentFiles()
{
    // A list the profile already holds (the first file opened again, the
    // list at exit) is not written again.
    const std::string profile = GetProfilePath();
    if (m_nMaxMRU == 0 || profile.empty() || m_recentFiles == m_savedRecentFiles)
        return;
    profileWrites().Write(profile, m_recentFiles);
    m_savedRecentFiles = m_recentFiles;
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
    if (auto* main = AfxGetMDIFrame())
        main->UpdateRecentFileMenu();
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
        if (auto* main = AfxGetMDIFrame())
            main->UpdateRecentFileMenu();
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(pCmdUI->m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.size());
}
