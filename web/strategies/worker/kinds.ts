// The strategy kinds the worker runs. Each kind's module registers its engine factory when it is
// imported here; the worker host finds engines by kind name.
import '../kinds/engines';
