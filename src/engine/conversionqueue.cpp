/*
 * Builds one window's engine: a job list, settings and tool status, then a batch runner holding
 * references to those three, all parented here and kept from QML's ownership.
 */
#include "conversionqueue.h"

#include <QQmlEngine>

// The runner is made last because it takes the other three by reference, and members are
// initialised in declaration order.
ConversionQueue::ConversionQueue(QObject *parent)
    : QObject(parent), m_list(std::make_unique<JobList>(this)),
      m_settings(std::make_unique<ConversionSettings>(this)), m_tools(std::make_unique<ToolStatus>(this)),
      m_runner(std::make_unique<BatchRunner>(*m_list, *m_settings, *m_tools, this))
{
    // QML reads the units and never owns them.
    for (QObject *unit : std::initializer_list<QObject *>{m_list.get(), m_settings.get(), m_tools.get(), m_runner.get()})
        QQmlEngine::setObjectOwnership(unit, QQmlEngine::CppOwnership);
}

ConversionQueue::~ConversionQueue() = default;
