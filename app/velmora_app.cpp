#include "app/velmora_app.h"

#include "app/main_window.h"
#include "app/termination_signals.h"

bool CVelmoraApp::init_instance() {
    {
        CMainWindow window;
        main_window = &window;
        if (close_on_termination_signals) {
            ::close_on_termination_signals(&window);
        }
        window.exec();
        main_window = nullptr;
    }
    return false;
}

int CVelmoraApp::exit_instance() {
    return 0;
}
