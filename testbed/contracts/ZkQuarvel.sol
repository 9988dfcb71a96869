// SPDX-License-Identifier: MIT
pragma solidity 0.8.37;

interface IERC20Like {
    function transfer(address to, uint256 amount) external returns (bool);
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
}

/// The exchange's rollup contract on the L1: deposits, the L1 requests of account owners (key changes,
/// withdrawals, pool share burns, cancel-all and reduce-only orders), pending balances and the counters of
/// the batches the operator commits.
contract ZkQuarvel {
    uint48 public constant MAX_ACCOUNT_INDEX = 281474976710654;
    uint48 public constant MAX_MASTER_ACCOUNT_INDEX = 140737488355327;
    uint48 public constant NIL_ACCOUNT_INDEX = 281474976710655;
    uint8 public constant MAX_API_KEY_INDEX = 254;
    uint16 public constant MAX_BATCH_DEPOSIT_LENGTH = 1000;
    uint16 public constant MIN_ASSET_INDEX = 1;
    uint16 public constant NATIVE_ASSET_INDEX = 1;
    uint16 public constant USDC_ASSET_INDEX = 3;
    uint16 public constant MAX_ASSET_INDEX = 62;
    uint64 public constant MAX_TICK_SIZE = 1000000000000000000;
    uint64 public constant MAX_DEPOSIT_CAP_TICKS = 4611686018427387903;
    uint8 public constant MAX_PERPS_MARKET_INDEX = 254;
    uint16 public constant MIN_SPOT_MARKET_INDEX = 2048;
    uint16 public constant MAX_SPOT_MARKET_INDEX = 4094;
    uint48 public constant MIN_ORDER_BASE_AMOUNT = 1;
    uint48 public constant MAX_ORDER_BASE_AMOUNT = 281474976710655;
    uint32 public constant MIN_ORDER_PRICE = 1;
    uint32 public constant MAX_ORDER_PRICE = 4294967295;
    uint64 public constant MAX_ORDER_QUOTE_AMOUNT = 281474976710655;
    uint64 public constant MIN_POOL_SHARES_TO_MINT_OR_BURN = 1;
    uint64 public constant MAX_POOL_SHARES_TO_MINT_OR_BURN = 1152921504606846975;
    uint256 public constant PRIORITY_EXPIRATION = 129600;

    uint8 private constant ROUTE_PERPS = 0;
    uint8 private constant ROUTE_SPOT = 1;

    address public immutable operator;
    address public messaging;
    address public treasury;
    address public insuranceFundOperator;

    uint64 public committedBatchesCount;
    uint64 public verifiedBatchesCount;
    uint64 public executedBatchesCount;
    uint64 public executedOnChainBatchesCount;
    uint64 public pendingOnChainBatchesCount;
    uint64 public committedPriorityRequestCount;
    uint64 public verifiedPriorityRequestCount;
    uint64 public executedPriorityRequestCount;
    uint64 public openPriorityRequestCount;
    uint64 public lastVerifiedEndBlockNumber;
    bytes32 public stateRoot;
    bytes32 public validiumRoot;
    bytes32 public lastVerifiedStateRoot;
    bytes32 public lastVerifiedValidiumRoot;
    bool public desertMode;
    uint48 public lastAccountIndex;
    mapping(uint256 => bytes32) public stateRootUpdates;
    mapping(uint256 => bytes32) public storedBatchHashes;

    mapping(uint16 => address) public assetToken;
    mapping(address => uint48) public addressToAccountIndex;
    mapping(uint48 => address) public accountOwner;
    mapping(address => mapping(uint16 => uint128)) private pendingBalances;

    event Deposit(address indexed to, uint16 assetIndex, uint8 routeType, uint256 amount, address from);
    event ChangePubKey(uint48 indexed accountIndex, uint8 apiKeyIndex, bytes pubKey);
    event Withdraw(uint48 indexed accountIndex, uint16 assetIndex, uint8 routeType, uint64 baseAmount);
    event BurnShares(uint48 indexed accountIndex, uint48 publicPoolIndex, uint64 shareAmount);
    event CancelAllOrders(uint48 indexed accountIndex);
    event CreateOrder(
        uint48 indexed accountIndex, uint64 marketIndex, uint48 baseAmount, uint32 price, uint8 isAsk, uint8 orderType
    );
    event AccountRegistered(uint48 indexed accountIndex, address owner, bool master);
    event PendingBalanceCredited(address indexed owner, uint16 assetIndex, uint128 amount);
    event WithdrawPendingBalance(address indexed owner, uint16 assetIndex, uint128 amount);

    constructor(address operator_, address qrv, address usdc) {
        operator = operator_;
        treasury = operator_;
        insuranceFundOperator = operator_;
        assetToken[2] = qrv;
        assetToken[3] = usdc;
        stateRoot = keccak256("genesis");
        validiumRoot = keccak256("genesis validium");
        lastVerifiedStateRoot = stateRoot;
        lastVerifiedValidiumRoot = validiumRoot;
        stateRootUpdates[0] = stateRoot;
    }

    modifier onlyOperator() {
        require(msg.sender == operator, "Only the operator");
        _;
    }

    modifier notDesert() {
        require(!desertMode, "Desert mode");
        _;
    }

    function setMessaging(address messaging_) external onlyOperator {
        messaging = messaging_;
    }

    /// The exchange records an account it created: its owner and, for a master account, the owner's index.
    function registerAccount(uint48 accountIndex, address owner, bool master) external onlyOperator {
        require(accountIndex <= MAX_ACCOUNT_INDEX, "Invalid account index");
        accountOwner[accountIndex] = owner;
        if (master) addressToAccountIndex[owner] = accountIndex;
        if (accountIndex > lastAccountIndex) lastAccountIndex = accountIndex;
        emit AccountRegistered(accountIndex, owner, master);
    }

    function creditPendingBalance(address owner, uint16 assetIndex, uint128 amount) external onlyOperator {
        require(assetIndex >= MIN_ASSET_INDEX && assetIndex <= MAX_ASSET_INDEX, "Invalid asset index");
        pendingBalances[owner][assetIndex] += amount;
        emit PendingBalanceCredited(owner, assetIndex, amount);
    }

    function getPendingBalance(address _owner, uint16 _assetIndex) external view returns (uint128) {
        return pendingBalances[_owner][_assetIndex];
    }

    function deposit(address _to, uint16 _assetIndex, uint8 _routeType, uint256 _amount) external payable notDesert {
        require(_to != address(0), "Invalid recipient");
        require(_amount > 0, "Amount must be positive");
        require(_routeType == ROUTE_PERPS || _routeType == ROUTE_SPOT, "Invalid route type");
        require(_routeType == ROUTE_SPOT || _assetIndex == USDC_ASSET_INDEX, "Only USDC goes to perps");
        if (_assetIndex == NATIVE_ASSET_INDEX) {
            require(msg.value == _amount, "Value does not match the amount");
        } else {
            require(msg.value == 0, "Value sent with a token deposit");
            address token = assetToken[_assetIndex];
            require(token != address(0), "Unknown asset");
            require(IERC20Like(token).transferFrom(msg.sender, address(this), _amount), "Transfer failed");
        }
        openPriorityRequestCount += 1;
        emit Deposit(_to, _assetIndex, _routeType, _amount, msg.sender);
    }

    function withdrawPendingBalance(address _owner, uint16 _assetIndex, uint128 _baseAmount) external {
        uint128 pending = pendingBalances[_owner][_assetIndex];
        require(_baseAmount > 0 && _baseAmount <= pending, "Insufficient pending balance");
        pendingBalances[_owner][_assetIndex] = pending - _baseAmount;
        if (_assetIndex == NATIVE_ASSET_INDEX) {
            (bool ok,) = _owner.call{value: _baseAmount}("");
            require(ok, "Transfer failed");
        } else {
            address token = assetToken[_assetIndex];
            require(token != address(0), "Unknown asset");
            require(IERC20Like(token).transfer(_owner, _baseAmount), "Transfer failed");
        }
        emit WithdrawPendingBalance(_owner, _assetIndex, _baseAmount);
    }

    /// Moves tokens the contract holds; only the contract itself calls it. Answers the amount moved.
    function transferERC20(address _token, address _to, uint256 _amount, uint256 _maxAmount)
        external
        returns (uint256)
    {
        require(msg.sender == address(this), "Only self");
        uint256 amount = _amount < _maxAmount ? _amount : _maxAmount;
        require(IERC20Like(_token).transfer(_to, amount), "Transfer failed");
        return amount;
    }

    // L1 requests: straight from the account's owner, or forwarded by the messaging contract.

    function withdraw(uint48 _accountIndex, uint16 _assetIndex, uint8 _routeType, uint64 _baseAmount) external {
        withdrawFrom(msg.sender, _accountIndex, _assetIndex, _routeType, _baseAmount);
    }

    function changePubKey(uint48 _accountIndex, uint8 _apiKeyIndex, bytes calldata _pubKey) external {
        changePubKeyFrom(msg.sender, _accountIndex, _apiKeyIndex, _pubKey);
    }

    function burnShares(uint48 _accountIndex, uint48 _publicPoolIndex, uint64 _shareAmount) external {
        burnSharesFrom(msg.sender, _accountIndex, _publicPoolIndex, _shareAmount);
    }

    function cancelAllOrders(uint48 _accountIndex) external {
        cancelAllOrdersFrom(msg.sender, _accountIndex);
    }

    function createOrder(
        uint48 _accountIndex, uint64 _publicMarketIndex, uint48 _baseAmount, uint32 _price, uint8 _isAsk, uint8 _orderType
    ) external {
        createOrderFrom(msg.sender, _accountIndex, _publicMarketIndex, _baseAmount, _price, _isAsk, _orderType);
    }

    function withdrawFrom(address sender, uint48 accountIndex, uint16 assetIndex, uint8 routeType, uint64 baseAmount)
        public
    {
        _request(sender, accountIndex);
        require(assetIndex >= MIN_ASSET_INDEX && assetIndex <= MAX_ASSET_INDEX, "Invalid asset index");
        require(routeType == ROUTE_PERPS || routeType == ROUTE_SPOT, "Invalid route type");
        require(baseAmount > 0, "Amount must be positive");
        emit Withdraw(accountIndex, assetIndex, routeType, baseAmount);
    }

    function changePubKeyFrom(address sender, uint48 accountIndex, uint8 apiKeyIndex, bytes calldata pubKey) public {
        _request(sender, accountIndex);
        require(apiKeyIndex <= MAX_API_KEY_INDEX, "Invalid api key index");
        require(pubKey.length == 40, "Invalid pubkey length");
        emit ChangePubKey(accountIndex, apiKeyIndex, pubKey);
    }

    function burnSharesFrom(address sender, uint48 accountIndex, uint48 publicPoolIndex, uint64 shareAmount) public {
        _request(sender, accountIndex);
        require(
            shareAmount >= MIN_POOL_SHARES_TO_MINT_OR_BURN && shareAmount <= MAX_POOL_SHARES_TO_MINT_OR_BURN,
            "Invalid share amount"
        );
        emit BurnShares(accountIndex, publicPoolIndex, shareAmount);
    }

    function cancelAllOrdersFrom(address sender, uint48 accountIndex) public {
        _request(sender, accountIndex);
        emit CancelAllOrders(accountIndex);
    }

    function createOrderFrom(
        address sender,
        uint48 accountIndex,
        uint64 marketIndex,
        uint48 baseAmount,
        uint32 price,
        uint8 isAsk,
        uint8 orderType
    ) public {
        _request(sender, accountIndex);
        require(
            marketIndex <= MAX_PERPS_MARKET_INDEX
                || (marketIndex >= MIN_SPOT_MARKET_INDEX && marketIndex <= MAX_SPOT_MARKET_INDEX),
            "Invalid market index"
        );
        require(baseAmount >= MIN_ORDER_BASE_AMOUNT && baseAmount <= MAX_ORDER_BASE_AMOUNT, "Invalid base amount");
        require(price >= MIN_ORDER_PRICE, "Invalid price");
        require(isAsk <= 1, "Invalid side");
        require(orderType <= 1, "Invalid order type");
        emit CreateOrder(accountIndex, marketIndex, baseAmount, price, isAsk, orderType);
    }

    /// An L1 request: only from the messaging contract (for the sender it names) or the sender itself, and
    /// only for an account the sender owns.
    function _request(address sender, uint48 accountIndex) private {
        require(msg.sender == sender || (messaging != address(0) && msg.sender == messaging), "Invalid caller");
        require(!desertMode, "Desert mode");
        require(accountIndex <= MAX_ACCOUNT_INDEX, "Invalid account index");
        require(accountOwner[accountIndex] == sender && sender != address(0), "Not the account owner");
        openPriorityRequestCount += 1;
    }
}
