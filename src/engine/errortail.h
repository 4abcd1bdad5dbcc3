#pragma once

#include <QString>
#include <QStringList>

// The newest lines of ffmpeg's error output; the newest one becomes a failure message.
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
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString newest() const { return m_lines.isEmpty() ? QString() : m_lines.constLast(); }
    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};
