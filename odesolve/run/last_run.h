#pragma once
// The last successful run: its session (inputs, rows) and what the plot kept
// of it. The window owns the one instance; the table, the plot and the
// accuracy check read it. It changes only when a run succeeds. No widgets.

#include "odesolve/solver/plot_trace.h"
#include "odesolve/run/session.h"

#include <utility>

namespace odesolve {

class LastRun {
public:
    bool HasRun() const { return hasRun_; }
    const IntegratorSession& Session() const { return session_; }
    const PlotTrace& Trace() const { return trace_; }

    // After a run that succeeded: it becomes the last run.
    void Replace(const IntegratorSession& session, PlotTrace&& trace)
    {
        session_ = session;
        trace_ = std::move(trace);
        hasRun_ = true;
    }

private:
    IntegratorSession session_;
    PlotTrace trace_;
    bool hasRun_ = false;
};

} // namespace odesolve
