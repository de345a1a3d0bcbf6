// minihost: the host's parameter-map panels without a window system: the controls of
// the plug-in's dialog as records the host can press and read, the offset spinner
// bound to the parameter block.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostsdk/core/params.h"

class HostPanel;
// What a window handle of the host points at.
struct HostWindow {
    HostPanel* panel;
};

class HostPanel final : public IParamMap {
public:
    HostPanel(const DialogResource& dialog, std::vector<ParamUIDesc> params, IParamBlock* block, Interface* ip,
              std::string title);
    ~HostPanel() override;

    void SetUserDlgProc(ParamMapUserDlgProc* proc) override;
    void Invalidate() override;
    IParamBlock* GetParamBlock() override { return block_; }
    HWND GetHWnd() override;

    // What a user does and sees.
    void press(int id);
    // Types a value into the spinner's edit field: clamped to its limits, into the block.
    void set_spinner(int spinnerId, float value);
    std::string text(int id) const;
    void set_text(int id, const std::string& text);
    const std::string& title() const { return title_; }
    const std::vector<ParamUIDesc>& params() const { return params_; }
    const DialogResource& dialog() const { return dialog_; }

private:
    const DialogResource& dialog_;
    std::vector<ParamUIDesc> params_;
    IParamBlock* block_;
    Interface* ip_;
    std::string title_;
    std::map<int, std::string> texts_;
    ParamMapUserDlgProc* proc_ = nullptr;
    HostWindow window_{this};
};

// The panel open at the moment (one at a time), or null.
HostPanel* open_panel();
