#pragma once

// Display configuration of one run: arrow size, compass and bottom plane switches.
class AppConfig
{
public:
    AppConfig() = default;
    AppConfig(const AppConfig&) = default;
    AppConfig& operator=(const AppConfig&) = default;

    // Length of the arrow heads in map units.
    double& RDQDataArrowSize() { return m_arrowSize; }
    const double& RDQDataArrowSize() const { return m_arrowSize; }

    bool IsCompassView() const { return m_compassView; }
    void SetCompassView(bool on) { m_compassView = on; }

    bool IsButtomView() const { return m_buttomView; }
    void SetButtomView(bool on) { m_buttomView = on; }

private:
    double m_arrowSize = 1.0;
    bool m_compassView = false;
    bool m_buttomView = true;
};
