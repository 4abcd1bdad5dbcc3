#pragma once

#include <QString>
#include <QStringList>

// The newest lines of ffmpeg's error output, of which the failure message is made.
class ErrorTail
{
public:
    static constexpr int capacity = 12;

    void add(const QString &line)
    {
        if (m_lines.size() >= capacity)
            m_lines.removeFirst();
        m_lines.append(line);
    }
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};
