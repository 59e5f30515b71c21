#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <tools/korvalith/common/log_losses.h>
#include <tools/korvalith/host/type_names.h>

namespace korvalith::tool {

/**
 * The table at the end of the demo: per camera, the messages sent, the packets by kind and the
 * items in them by type, and the losses; then each loss with its reason.
 *
 */
class DemoSummary
{
public:
    DemoSummary(std::vector<std::string> cameraIds, TypeNames names);

    /** Counted for the camera named by the message's src_uuid, or as "other". */
    void messageSent(std::string_view message);
    /** A packet as packetToJson() gives it. */
    void packet(const nlohmann::json& packet);

    std::size_t packetsReceived() const;

    void print(std::ostream& out, const std::vector<Loss>& losses, const std::string& logPath) const;

private:
    using CountsByColumn = std::map<std::string, std::size_t>;
    /** Rows in the order they are printed; a row's label holds its indentation. */
    using Rows = std::vector<std::pair<std::string, CountsByColumn>>;

    std::string columnOfMessage(std::string_view message) const;
    static void add(Rows& rows, const std::string& label, const std::string& column);

    const std::vector<std::string> m_cameraIds;
    const TypeNames m_names;
    CountsByColumn m_sent;
    Rows m_packetRows;
};

/**
 * The diagnostic events of a run, as diagnosticToJson() gives them, for the end of the summary:
 * each with its camera (or "engine"), level, caption and description, in the order they came.
 * Beneath a camera's "Packets lost", which comes at most once a minute and counts only the losses
 * since the one before, the camera's losses in all, as the table counts them, so that the two
 * never seem to disagree. Then, when there were any, the messages for other servers' cameras,
 * which give no event.
 */
void printDiagnostics(std::ostream& out, const std::vector<nlohmann::json>& diagnostics,
    const std::vector<Loss>& losses, std::size_t otherCameraMessages);

} // namespace korvalith::tool
