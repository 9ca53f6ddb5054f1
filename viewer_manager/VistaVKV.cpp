#include "VistaVKV.h"

#include <Figura.h>

struct VistaVKV::VistaVKV_Data
{
    AppConfig config;
    Manager* manager = nullptr;
    GLProperty property;
};

namespace {

struct DefaultColor
{
    unsigned char r, g, b;
};

const DefaultColor kDefaultColors[17] = {
    {255, 0, 0}, {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},   {255, 0, 255},
    {128, 0, 0}, {128, 128, 0},   {0, 128, 0},     {0, 128, 128},   {0, 0, 128},   {128, 0, 128},
    {0, 0, 0},   {128, 128, 128}, {192, 192, 192}, {255, 255, 255}, {255, 165, 0},
};

// The one application object of the library.
VistaVKV g_app;

} // namespace

VistaVKV::VistaVKV() : m_data(new VistaVKV_Data)
{
    GLColorTable& colors = m_data->property.ColorTable();
    for (const DefaultColor& c : kDefaultColors) {
        const unsigned long value = static_cast<unsigned long>(c.r) | (static_cast<unsigned long>(c.g) << 8) |
                                    (static_cast<unsigned long>(c.b) << 16);
        colors.Add(std::wstring(), value, 255);
    }
}

VistaVKV::~VistaVKV() { delete m_data; }

VistaVKV& VistaVKV::Instance() { return g_app; }

AppConfig& VistaVKV::GetAppConfig() { return m_data->config; }

const AppConfig& VistaVKV::GetAppConfig() const { return m_data->config; }

Manager* VistaVKV::GetManager() const { return m_data->manager; }

void VistaVKV::SetManager(Manager* manager) { m_data->manager = manager; }

GLProperty& VistaVKV::Property() { return m_data->property; }

const GLProperty& VistaVKV::Property() const { return m_data->property; }
