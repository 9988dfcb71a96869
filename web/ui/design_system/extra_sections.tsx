// Further style-guide sections (tables, sliders, menus, fields, data display) plug in here: add an
// entry { id, group, title, render } and the page draws it under its group, in list order.
import type { DesignSection } from './section';

export const EXTRA_SECTIONS: DesignSection[] = [];
