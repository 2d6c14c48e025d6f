#pragma once
// Asks the running operation to stop (as the close box and the end signals do) the moment a
// condition on the device holds: looked at on every turn of the loop the operation waits in.
// The request is forgotten when the object goes.
#include "framework/StopRequest.h"

#include <QTimer>

#include <functional>

class StopWhen
{
public:
    explicit StopWhen(std::function<bool()> reached) : m_reached(std::move(reached))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (!m_reached())
                return;
            m_timer.stop();
            m_asked = true;
            RequestStop();
        });
        m_timer.start(0);
    }
    ~StopWhen() { ForgetStopRequest(); }
    StopWhen(const StopWhen&) = delete;
    StopWhen& operator=(const StopWhen&) = delete;

    bool Asked() const { return m_asked; }

private:
    std::function<bool()> m_reached;
    QTimer m_timer;
    bool m_asked = false;
};
