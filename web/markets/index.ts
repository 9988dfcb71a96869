// What the other folders use of this feature: they import it from here, never from a path inside.
export { CalculatorHost, openCalculator } from './CalculatorModal';
