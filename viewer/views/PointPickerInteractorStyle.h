// The point-cloud view's mouse and keys: VTK's trackball camera, plus Ctrl + right click to
// capture a point (a small sphere marks it and a text shows its coordinates), and the key '3'
// ignored (it would switch the render window to stereo).
#pragma once

#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkSmartPointer.h>

#include <array>

class vtkActor;
class vtkTextActor;

class PointPickerInteractorStyle : public vtkInteractorStyleTrackballCamera {
public:
    static PointPickerInteractorStyle* New();
    vtkTypeMacro(PointPickerInteractorStyle, vtkInteractorStyleTrackballCamera);

    void OnChar() override;
    void OnRightButtonDown() override;

    // The read-out of the captured point (the window adds it to the renderer and places it).
    vtkTextActor* readout() const { return readout_; }
    void setCaptureEnabled(bool on) { captureEnabled_ = on; }
    bool captureEnabled() const { return captureEnabled_; }
    // Uniform scale of the marker sphere (radius 0.5 before scaling); applied to a present marker.
    void setMarkerScale(double scale);
    double markerScale() const { return markerScale_; }
    // Colour of the marker and the read-out; applied to both at once.
    void setMarkerColor(double r, double g, double b);
    // Removes the marker and empties the read-out.
    void clearPicked();
    bool hasMarker() const { return marker_ != nullptr; }
    const std::array<double, 3>& pickedPosition() const { return picked_; }

    // Captures the point under display position (x, y) as a Ctrl + right click would; true when
    // the pick hit something.
    bool capture(int x, int y);

protected:
    PointPickerInteractorStyle();
    ~PointPickerInteractorStyle() override;

private:
    PointPickerInteractorStyle(const PointPickerInteractorStyle&) = delete;
    void operator=(const PointPickerInteractorStyle&) = delete;

    double markerScale_ = 0.01;
    bool captureEnabled_ = true;
    std::array<double, 3> color_{0.0, 1.0, 0.0};
    vtkSmartPointer<vtkTextActor> readout_;
    std::array<double, 3> picked_{0.0, 0.0, 0.0};
    vtkSmartPointer<vtkActor> marker_;  // null while no point is marked
};
