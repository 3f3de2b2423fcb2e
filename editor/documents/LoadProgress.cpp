#include "LoadProgress.h"

IMPLEMENT_DYNAMIC(LoadCancelledException, CUserException)

void LoadProgress::ThrowIfCancelled() const
{
    if (IsCancelled())
        throw new LoadCancelledException;
}

void LoadProgress::RowsDone(const Image& image, std::uint32_t height, std::uint32_t rows, bool topFirst)
{
    ThrowIfCancelled();
    if (!m_rowsRead)
        return;
    if (topFirst)
        m_rowsRead(image, 0, rows);
    else
        m_rowsRead(image, height - rows, height);
}

void LoadProgress::PassDone(const Image& image, std::uint32_t height, const Pass& pass)
{
    ThrowIfCancelled();
    m_pass = pass;
    if (pass.final && m_rowsRead)
        m_rowsRead(image, 0, height);
    else if (!pass.final && m_passShown)
        m_passShown(image);
}
