// Running auto-shape programs: the runner that holds one loaded script and
// its three host objects for one operation, the conversion of what the
// program drew into the drawing model, creating a new auto shape, and the
// runtime through which the drawing editor re-runs shapes on a handle drag,
// a click or a redraw. UI thread only. Every failing operation leaves the
// shape it was given unchanged and reports an error text.
#pragma once

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "drawing/AutoShapeFiles.h"
#include "drawing/AutoShapeHosts.h"
#include "drawing/Objects.h"

namespace pathlib {

// Re-runs an auto shape's program; each returns false with the error text
// and leaves the shape as it was when the run fails.
class IAutoShapeRuntime {
 public:
  virtual ~IAutoShapeRuntime() = default;
  // `point` is in the shape's own coordinates.
  virtual bool onDrag(AutoShape& shape, const AutoShapeHandle& handle, Point point, std::u16string& error) = 0;
  virtual bool onClick(AutoShape& shape, const AutoShapeHandle& handle, std::u16string& error) = 0;
  virtual bool redraw(AutoShape& shape, std::u16string& error) = 0;
};

// The process-wide runtime, null until start-up installs one; operations
// that need it do nothing while it is null.
IAutoShapeRuntime*& InstalledAutoShapeRuntime();

}  // namespace pathlib

namespace autoshapes {

// Statements one section run may execute.
constexpr int64_t kSectionStatementLimit = 100000;

class ShapeRunner {
 public:
  bool Start(std::shared_ptr<ShapeScript> script, double width, double height,
             const std::map<std::u16string, double>& stored, std::u16string& error);
  bool RunSection(const std::u16string& section, const std::u16string& operation, double x, double y,
                  std::u16string& error);
  bool RunDrag(const std::u16string& handle, double x, double y, std::u16string& error);
  bool RunClick(const std::u16string& handle, std::u16string& error);
  bool SetSegmentOverride(const std::u16string& key, const std::u16string& value, std::u16string& error);
  bool RunDraw(std::u16string& error);
  void ApplyToAutoShape(pathlib::AutoShape& shape) const;

  std::shared_ptr<ShapeScript> script;
  std::shared_ptr<ShapeHost> shapeHost;
  std::shared_ptr<MathHost> mathHost;
  std::shared_ptr<DateHost> dateHost;
};

bool PrepareShapeRunner(const pathlib::AutoShape& shape, ShapeRunner& runner, std::u16string& error);

// Drag start x, y and drag end x, y, in shape coordinates.
using ShapeInsertion = std::array<double, 4>;

bool CreateAutoShape(const std::u16string& fileName, double width, double height,
                     const std::map<std::u16string, double>& stored, const pathlib::AffineMatrix2D& placement,
                     pathlib::AutoShape& out, std::u16string& error,
                     const std::optional<ShapeInsertion>& insertion = std::nullopt,
                     const std::optional<std::map<std::u16string, std::u16string>>& overrides = std::nullopt);

pathlib::Path PathCommandsToPath(const std::vector<PathCommand>& commands);
pathlib::PathStyle PathStyleFromShapePath(const ShapePath& path);
std::u16string DescribeScriptException(const std::exception& e);

class PathlibRuntime final : public pathlib::IAutoShapeRuntime {
 public:
  bool onDrag(pathlib::AutoShape& shape, const pathlib::AutoShapeHandle& handle, pathlib::Point point,
              std::u16string& error) override;
  bool onClick(pathlib::AutoShape& shape, const pathlib::AutoShapeHandle& handle, std::u16string& error) override;
  bool redraw(pathlib::AutoShape& shape, std::u16string& error) override;

  // The one instance of the process.
  static PathlibRuntime& Instance();
};

// Start-up: sets the shapes folder and installs the runtime.
void InstallAutoShapes(const std::filesystem::path& shapesFolder);

}  // namespace autoshapes
