/*
 * Extends VTK's trackball camera style with point capture. A Ctrl + right click, while capture is
 * enabled, picks through the interactor's picker on the first renderer, puts a sphere actor at the
 * hit and writes the coordinates into a text actor. The read-out actor exists from construction
 * and is only updated here. Scale and colour are stored so that the next capture uses them, and
 * they are also pushed to a marker already shown. clearPicked undoes a capture.
 */
#include "PointPickerInteractorStyle.h"

#include "PointCloudTexts.h"

#include <vtkAbstractPicker.h>
#include <vtkActor.h>
#include <vtkObjectFactory.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSphereSource.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

vtkStandardNewMacro(PointPickerInteractorStyle);

// color_ is declared before readout_, so it is already initialised when its colour is read here.
PointPickerInteractorStyle::PointPickerInteractorStyle() : readout_(vtkSmartPointer<vtkTextActor>::New()) {
    readout_->SetTextScaleModeToProp();
    readout_->GetTextProperty()->SetFontFamilyToArial();
    readout_->GetTextProperty()->SetColor(color_.data());
    readout_->SetInput("");
}

PointPickerInteractorStyle::~PointPickerInteractorStyle() = default;

void PointPickerInteractorStyle::OnChar() {
    vtkRenderWindowInteractor* rwi = Interactor;
    // Key '3' stops here and never reaches the base style; every other key goes on to the
    // trackball handling.
    if (rwi != nullptr && rwi->GetKeyCode() == '3') return;
    vtkInteractorStyleTrackballCamera::OnChar();
}

void PointPickerInteractorStyle::OnRightButtonDown() {
    vtkRenderWindowInteractor* rwi = Interactor;
    if (rwi != nullptr && captureEnabled_ && rwi->GetControlKey() != 0) {
        const int* pos = rwi->GetEventPosition();
        // The event position is in display coordinates, which is what capture passes to Pick.
        capture(pos[0], pos[1]);
    }
    // The base handler runs even after a capture, so the trackball's right-button handling still
    // starts.
    vtkInteractorStyleTrackballCamera::OnRightButtonDown();
}

bool PointPickerInteractorStyle::capture(int x, int y) {
    vtkRenderWindowInteractor* rwi = Interactor;
    if (rwi == nullptr || rwi->GetRenderWindow() == nullptr) return false;
    vtkRenderer* renderer = rwi->GetRenderWindow()->GetRenderers()->GetFirstRenderer();
    if (renderer == nullptr || rwi->GetPicker() == nullptr) return false;
    // Pick returns 0 on a miss, and any earlier marker and read-out then stay unchanged.
    if (rwi->GetPicker()->Pick(x, y, 0, renderer) == 0) return false;
    rwi->GetPicker()->GetPickPosition(picked_.data());

    // Only one marker is kept: the old actor leaves the renderer before a new actor replaces
    // marker_.
    if (marker_ != nullptr) renderer->RemoveActor(marker_);
    // The default sphere is scaled by markerScale_, so the default 0.01 gives a radius of 0.005 in
    // world units.
    vtkNew<vtkSphereSource> sphere;
    sphere->Update();
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(sphere->GetOutputPort());
    marker_ = vtkSmartPointer<vtkActor>::New();
    marker_->SetMapper(mapper);
    marker_->SetPosition(picked_.data());
    marker_->SetScale(markerScale_);
    marker_->GetProperty()->SetColor(color_.data());
    renderer->AddActor(marker_);
    readout_->SetInput(kor910::pointcloud::readoutText(picked_[0], picked_[1], picked_[2]).c_str());
    return true;
}

void PointPickerInteractorStyle::setMarkerScale(double scale) {
    markerScale_ = scale;
    if (marker_ != nullptr) marker_->SetScale(scale);
}

void PointPickerInteractorStyle::setMarkerColor(double r, double g, double b) {
    color_ = {r, g, b};
    readout_->GetTextProperty()->SetColor(color_.data());
    if (marker_ != nullptr) marker_->GetProperty()->SetColor(color_.data());
}

void PointPickerInteractorStyle::clearPicked() {
    if (marker_ != nullptr) {
        if (Interactor != nullptr && Interactor->GetRenderWindow() != nullptr) {
            if (vtkRenderer* renderer = Interactor->GetRenderWindow()->GetRenderers()->GetFirstRenderer()) {
                renderer->RemoveActor(marker_);
            }
        }
        // Reset even when no renderer can be reached, so hasMarker() turns false either way.
        marker_ = nullptr;
    }
    readout_->SetInput("");
}
