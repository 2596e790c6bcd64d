// What a preview panel shows: a header naming the agent and title, the text or local page, and a footer.
#pragma once

#include "AgentRequest.h"

#include <QRegion>
#include <QWidget>

namespace lumaro {

class AgentPreview : public QWidget {
    Q_OBJECT

public:
    /// Every text of the request is shown as plain text.
    AgentPreview(const AgentRequest& request, bool german, QWidget* parent = nullptr);

    const AgentRequest& request() const { return request_; }
    bool german() const { return german_; }

    /// The agent's name as the header shows it, the same in both languages.
    static QString agentName(AgentRequest::Agent agent);
    /// The rounded outline a preview of `size` is clipped to, in its own coordinates.
    static QRegion outline(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* header();
    QWidget* content();
    QWidget* footer();

    AgentRequest request_;
    bool german_;
};

} // namespace lumaro
