/*
 * Implements the library's single application object, which keeps the configuration, the manager
 * pointer and the default colours that each new map document copies into its own element table.
 */
#include "VistaVKV.h"

#include <Figura.h>
#include <VelkoraKindTable.h>

struct VistaVKV::VistaVKV_Data
{
    AppConfig config;
    // Not owned: the destructor leaves it alone, so whoever sets it also frees it.
    Manager* manager = nullptr;
    GLProperty property;
};

namespace {

// The one application object of the library.
VistaVKV g_app;

} // namespace

VistaVKV::VistaVKV() : m_data(new VistaVKV_Data) { VelkoraAddDefaultColors(m_data->property.ColorTable()); }

VistaVKV::~VistaVKV() { delete m_data; }

VistaVKV& VistaVKV::Instance() { return g_app; }

AppConfig& VistaVKV::GetAppConfig() { return m_data->config; }

const AppConfig& VistaVKV::GetAppConfig() const { return m_data->config; }

Manager* VistaVKV::GetManager() const { return m_data->manager; }

void VistaVKV::SetManager(Manager* manager) { m_data->manager = manager; }

GLProperty& VistaVKV::Property() { return m_data->property; }

const GLProperty& VistaVKV::Property() const { return m_data->property; }
