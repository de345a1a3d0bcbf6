// minihost: panels built from a plug-in's dialog resource; messages reach the
// plug-in's procedure as a window system would send them. Depends on the host SDK.
#include "minihost/panel.h"

#include "minihost/host_state.h"

#include <cmath>
#include <cstdio>

#include "hostsdk/core/scene.h"

// Stands in for a window: a panel keeps its control texts in a map and forwards presses to the
// plug-in's dialog procedure. The constructor registers the panel in g_host and the destructor
// takes it out again. Parameter values live in the block, and Invalidate copies them into the
// texts.
HostPanel* open_panel() { return g_host.openPanel; }

HostPanel::HostPanel(const DialogResource& dialog, std::vector<ParamUIDesc> params, IParamBlock* block, Interface* ip,
                     std::string title)
    : dialog_(dialog), params_(std::move(params)), block_(block), ip_(ip), title_(std::move(title)) {
    for (int i = 0; i < dialog_.controlCount; ++i) {
        const DialogControl& c = dialog_.controls[i];
        if (c.id >= 0) texts_[c.id] = c.text ? c.text : "";
    }
    g_host.openPanel = this;
    Invalidate();
}

HostPanel::~HostPanel() {
    // The panel owns its procedure: it is released here, or when SetUserDlgProc replaces it.
    if (proc_) proc_->DeleteThis();
    if (g_host.openPanel == this) g_host.openPanel = nullptr;
}

HWND HostPanel::GetHWnd() { return &window_; }

void HostPanel::SetUserDlgProc(ParamMapUserDlgProc* proc) {
    if (proc_) proc_->DeleteThis();
    proc_ = proc;
    // The new procedure gets its initialising message at once, before any press can reach it.
    if (proc_) proc_->DlgProc(ip_ ? ip_->GetTime() : 0, this, &window_, WM_INITDIALOG, 0, 0);
}

void HostPanel::Invalidate() {
    for (const ParamUIDesc& p : params_) {
        Interval valid = FOREVER;
        int value = 0;
        // If the block gives no value, the previous text stays.
        if (block_ && block_->GetValue(p.index, ip_ ? ip_->GetTime() : 0, value, valid))
            texts_[p.idEdit] = std::to_string(value);
    }
}

void HostPanel::press(int id) {
    if (proc_) proc_->DlgProc(ip_ ? ip_->GetTime() : 0, this, &window_, WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void HostPanel::set_spinner(int spinnerId, float value) {
    for (const ParamUIDesc& p : params_) {
        if (p.idSpin != spinnerId && p.idEdit != spinnerId) continue;
        if (value < p.lowLimit) value = p.lowLimit;
        if (value > p.highLimit) value = p.highLimit;
        // Rounds to the nearest whole number, so 2.6 is stored as 3.
        if (block_) block_->SetValue(p.index, ip_ ? ip_->GetTime() : 0, static_cast<int>(std::lround(value)));
        Invalidate();
    }
}

std::string HostPanel::text(int id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

void HostPanel::set_text(int id, const std::string& text) { texts_[id] = text; }
