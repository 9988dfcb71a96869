export * from './pixel_mark';
export { PixelMark } from './PixelMark';
