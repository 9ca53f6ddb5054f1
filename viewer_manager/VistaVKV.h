#pragma once

#include "AppConfig.h"

#include <Vista.h>

class GLProperty;
class Manager;

// The viewer's application object. The library holds exactly one, created when it is loaded;
// it is the application that Vista::GetApp() returns.
class VistaVKV : public Vista
{
public:
    VistaVKV();
    ~VistaVKV() override;
    VistaVKV(const VistaVKV&) = delete;
    VistaVKV& operator=(const VistaVKV&) = delete;

    // The library's application object.
    static VistaVKV& Instance();

    AppConfig& GetAppConfig();
    const AppConfig& GetAppConfig() const;

    Manager* GetManager() const;
    void SetManager(Manager* manager);

    // Default property set: its colour table holds the 17 default colours.
    GLProperty& Property();
    const GLProperty& Property() const;

private:
    struct VistaVKV_Data;
    VistaVKV_Data* m_data;
};
